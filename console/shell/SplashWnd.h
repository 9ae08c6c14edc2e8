// The splash window over the main frame at start-up: the product's picture with the version and
// copyright lines. It stays for its time whatever the user does, then goes by itself; at most one
// exists at a time.
#pragma once

#include <QImage>
#include <QWidget>

class QTimer;

class CSplashWnd : public QWidget
{
    Q_OBJECT

public:
    static constexpr unsigned IDB_SPLASH = 169;
    static constexpr int DISPLAY_MS = 4000;

    // Set once at start-up: false (a start for automation) shows no splash.
    static void EnableSplashScreen(bool bEnable) { s_bEnabled = bEnable; }
    // Shows the splash centred over the parent, unless it is off or one is up already.
    static void ShowSplashScreen(QWidget* pParent);
    // The splash that is up, or null.
    static CSplashWnd* GetCurrent() { return s_pCurrent; }

    // "Version %s build %u", followed by " (%s)" with the special build when there is one.
    static QString VersionLine();

    ~CSplashWnd() override;

    // The picture as shown, with the texts drawn in.
    const QImage& GetPicture() const { return m_picture; }

public slots:
    // What the timer does: the window goes and the main window is repainted.
    void HideSplashScreen();

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    // Clicks and keys do not close it.
    void mousePressEvent(QMouseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;

private:
    CSplashWnd(QWidget* pParent, const QImage& picture);

    QImage m_picture;
    QTimer* m_pTimer;

    static inline bool s_bEnabled = true;
    static inline CSplashWnd* s_pCurrent = nullptr;
};
