// The embedded browser of the system-audit windows: it shows our own page files. Nothing remote is
// loaded, and a clicked link that leaves the page goes to the desktop's browser. The sections of a
// page open and close with its own script; where the browser runs without its sandbox (as root,
// console/ui/WebEngineSandbox.h) pages run no scripts, and the view opens and closes the sections
// itself. When the browser cannot show a page, a box says so and the page is shown as rich text.
#pragma once

#include <QWebEnginePage>
#include <QWebEngineView>

class QBoxLayout;
class QTextBrowser;
class QWebEngineLoadingInfo;

class CSysAuditPageView : public QWebEngineView
{
    Q_OBJECT

public:
    // The browser profile belongs to pParent, so that it outlives the view and its page: the parent
    // must delete the view first.
    explicit CSysAuditPageView(QWidget* pParent);
    // A page view of the control id nID that takes the room left in pLayout.
    static CSysAuditPageView* AddTo(QWidget* pParent, QBoxLayout* pLayout, qint32 nID);

    // Loads the file, again when it is the one shown already (it has been written anew). Pages go
    // through their file, whatever their size: the view takes at most 2 MB of HTML as text.
    void ShowFile(const QString& strPath);
    // Whether the browser has finished loading the file last shown.
    bool IsPageLoaded() const { return m_bPageLoaded; }
    // The page as rich text, shown in the browser's place while the browser cannot show it; null
    // until it first could not.
    QTextBrowser* GetFallback() const { return m_pFallback; }

protected:
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    void OnLoadingChanged(const QWebEngineLoadingInfo& info);
    void OnRenderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus nStatus, int nExitCode);
    // Says why the page cannot be shown (once per page) and shows its file as rich text.
    void ShowFallback(const QString& strReason);

    bool m_bPageLoaded = false;
    bool m_bFailureReported = false;
    QString m_strPath;
    QTextBrowser* m_pFallback = nullptr;
};
