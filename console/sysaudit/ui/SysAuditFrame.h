// The system-audit window inside its MDI child: the "Selection" side bar (docked left, its state
// kept in the profile as "CSysAuditFrame::m_wndBar"), the "System Audit" toolbar and the view.
#pragma once

#include <QMainWindow>
#include <QPointer>

class CReportSideBar;
class CSysAuditView;
class CTextToolBar;
class QMdiSubWindow;

class CSysAuditFrame : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr const char16_t* BAR_STATE_NAME = u"CSysAuditFrame::m_wndBar";
    // The side bar's command.
    enum : quint32
    {
        ID_DISPLAY_SELECTION_WINDOW = 32787
    };

    // Makes the side bar, the toolbar and the view and runs the view's initial update.
    explicit CSysAuditFrame(QWidget* pParent = nullptr);
    ~CSysAuditFrame() override;

    CSysAuditView* GetView() const { return m_pView; }
    CReportSideBar* GetSideBar() const { return m_pBar; }
    CTextToolBar* GetToolBar() const { return m_pToolBar; }

    // Shows the side bar when it is hidden and hides it when it is shown.
    void OnDisplaySelectionWindow();
    bool IsSelectionWindowVisible() const;
    // Keeps the side bar's state in the profile; runs when the MDI child closes.
    void OnClose();

protected:
    bool event(QEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    CReportSideBar* m_pBar = nullptr;
    CSysAuditView* m_pView = nullptr;
    CTextToolBar* m_pToolBar = nullptr;
    QPointer<QMdiSubWindow> m_pChild;
    bool m_bClosed = false;
};
