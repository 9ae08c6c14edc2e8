#include "console/sysaudit/ui/SysAuditPageView.h"

#include "Common/Format.h"
#include "Common/Prompter.h"
#include "console/ui/ControlIds.h"
#include "console/ui/WebEngineSandbox.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

namespace {

// Only the page's own folder and inline data are loaded: a page built from other machines' results
// must not reach the network.
class CLocalOnlyInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QString strScheme = info.requestUrl().scheme();
        if (strScheme != QLatin1String("file") && strScheme != QLatin1String("data"))
            info.block(true);
    }
};

// A link within the page stays in it; one that leaves it opens with the desktop. True when the
// link stays.
bool FollowLink(const QUrl& link, const QUrl& page)
{
    if (link.isRelative() || link.adjusted(QUrl::RemoveFragment) == page.adjusted(QUrl::RemoveFragment))
        return true;
    CPrompter::Get().OpenWithDesktop(link.isLocalFile() ? link.toLocalFile() : link.toString());
    return false;
}

class CReportPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool bMainFrame) override
    {
        return type != NavigationTypeLinkClicked || !bMainFrame || FollowLink(url, this->url());
    }
};

// The pages' "show/hide" marks call toggle('divN') of the page's script. Without the page's
// scripts the view does the same from a world of its own, which the page cannot reach.
const char SECTION_TOGGLE_SCRIPT[] = R"(
document.addEventListener('click', function (event) {
    var mark = event.target.closest ? event.target.closest('span.toggle') : null;
    var call = mark ? /^\s*toggle\('([^']+)'\);?\s*$/.exec(mark.getAttribute('onclick') || '') : null;
    var section = call ? document.getElementById(call[1]) : null;
    if (section)
        section.style.display = (section.style.display == 'none') ? 'block' : 'none';
});
)";

// Larger pages are not shown as rich text: laying them out would hold the console for minutes.
constexpr qint64 MAX_FALLBACK_BYTES = 8 * 1024 * 1024;

} // namespace

CSysAuditPageView::CSysAuditPageView(QWidget* pParent) : QWebEngineView(pParent)
{
    auto* pProfile = new QWebEngineProfile(pParent);
    pProfile->setUrlRequestInterceptor(new CLocalOnlyInterceptor(pProfile));
    auto* pPage = new CReportPage(pProfile, this);
    const bool bScripts = !WebEngineSandbox::IsOff();
    QWebEngineSettings* pSettings = pPage->settings();
    pSettings->setAttribute(QWebEngineSettings::JavascriptEnabled, bScripts);
    pSettings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    pSettings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    pSettings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    if (!bScripts) {
        QWebEngineScript toggle;
        toggle.setName(QStringLiteral("sections"));
        toggle.setWorldId(QWebEngineScript::ApplicationWorld);
        toggle.setInjectionPoint(QWebEngineScript::DocumentCreation);
        toggle.setRunsOnSubFrames(false);
        toggle.setSourceCode(QString::fromLatin1(SECTION_TOGGLE_SCRIPT));
        pPage->scripts().insert(toggle);
    }
    setPage(pPage);
    connect(pPage, &QWebEnginePage::loadingChanged, this, &CSysAuditPageView::OnLoadingChanged);
    // Queued: the box runs an event loop of its own, which must not run inside the engine's call.
    connect(pPage, &QWebEnginePage::renderProcessTerminated, this,
            &CSysAuditPageView::OnRenderProcessTerminated, Qt::QueuedConnection);
}

void CSysAuditPageView::ShowFile(const QString& strPath)
{
    m_bPageLoaded = false;
    m_bFailureReported = false;
    m_strPath = strPath;
    const QUrl url = QUrl::fromLocalFile(strPath);
    if (this->url() == url)
        reload();
    else
        setUrl(url);
}

void CSysAuditPageView::OnLoadingChanged(const QWebEngineLoadingInfo& info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        // The engine's own page that tells of a failure is no page of ours.
        m_bPageLoaded = !info.isErrorPage();
        if (m_bPageLoaded && m_pFallback)
            m_pFallback->hide();
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        m_bPageLoaded = false;
        // Queued like the end of the page process, and for the same reason.
        QMetaObject::invokeMethod(
            this,
            [this, strReason = Format("%s: %s", info.url().toLocalFile(), info.errorString())] {
                ShowFallback(strReason);
            },
            Qt::QueuedConnection);
        break;
    default:
        m_bPageLoaded = false;
        break;
    }
}

void CSysAuditPageView::OnRenderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus nStatus,
                                                  int nExitCode)
{
    if (nStatus == QWebEnginePage::NormalTerminationStatus)
        return;
    m_bPageLoaded = false;
    QString strReason;
    switch (nStatus) {
    case QWebEnginePage::CrashedTerminationStatus:
        strReason = QStringLiteral("the page process crashed");
        break;
    case QWebEnginePage::KilledTerminationStatus:
        strReason = QStringLiteral("the page process was killed");
        break;
    default:
        strReason = Format("the page process ended with exit code %d", nExitCode);
        break;
    }
    ShowFallback(strReason);
}

void CSysAuditPageView::ShowFallback(const QString& strReason)
{
    if (!m_pFallback) {
        m_pFallback = new QTextBrowser(this);
        m_pFallback->setAccessibleName(QStringLiteral("Report"));
        // Nothing from outside: a rich-text view loads no remote resources anyway, and links
        // take the same way as in the browser.
        m_pFallback->setOpenLinks(false);
        connect(m_pFallback, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
            if (FollowLink(link, m_pFallback->source()) && !link.fragment().isEmpty())
                m_pFallback->scrollToAnchor(link.fragment());
        });
    }
    const QFileInfo file(m_strPath);
    if (!file.isFile())
        m_pFallback->setPlainText(Format("The page file %s cannot be read.", m_strPath));
    else if (file.size() > MAX_FALLBACK_BYTES)
        m_pFallback->setPlainText(
            Format("The page file %s is too large to be shown here; \"Browser\" opens it in the web browser.",
                   m_strPath));
    else
        m_pFallback->setSource(QUrl::fromLocalFile(m_strPath), QTextDocument::HtmlResource);
    m_pFallback->setGeometry(rect());
    m_pFallback->show();
    m_pFallback->raise();
    if (m_bFailureReported)
        return;
    m_bFailureReported = true;
    CPrompter::Get().MessageBox(window(),
                                Format("The embedded browser could not show the report page (%s).\n\n"
                                       "The page is shown as text in its place; \"Browser\" opens it in the "
                                       "web browser.",
                                       strReason),
                                QStringLiteral("Error"), MB_OK | MB_ICONERROR);
}

void CSysAuditPageView::resizeEvent(QResizeEvent* pEvent)
{
    QWebEngineView::resizeEvent(pEvent);
    if (m_pFallback)
        m_pFallback->setGeometry(rect());
}

CSysAuditPageView* CSysAuditPageView::AddTo(QWidget* pParent, QBoxLayout* pLayout, qint32 nID)
{
    auto* pView = new CSysAuditPageView(pParent);
    ControlId::Set(pView, nID);
    pView->setAccessibleName(QStringLiteral("Report"));
    pView->setMinimumSize(400, 200);
    pLayout->addWidget(pView, 1);
    return pView;
}
