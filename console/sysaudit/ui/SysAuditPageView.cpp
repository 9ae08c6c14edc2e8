#include "console/sysaudit/ui/SysAuditPageView.h"

#include "Common/Prompter.h"
#include "console/ui/ControlIds.h"

#include <QBoxLayout>

#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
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

// Links within the page stay in it; a clicked link that leaves it opens with the desktop.
class CReportPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool bMainFrame) override
    {
        if (type != NavigationTypeLinkClicked || !bMainFrame)
            return true;
        const QUrl pageUrl = this->url().adjusted(QUrl::RemoveFragment);
        if (url.adjusted(QUrl::RemoveFragment) == pageUrl)
            return true;
        CPrompter::Get().OpenWithDesktop(url.isLocalFile() ? url.toLocalFile() : url.toString());
        return false;
    }
};

} // namespace

CSysAuditPageView::CSysAuditPageView(QWidget* pParent) : QWebEngineView(pParent)
{
    auto* pProfile = new QWebEngineProfile(pParent);
    pProfile->setUrlRequestInterceptor(new CLocalOnlyInterceptor(pProfile));
    auto* pPage = new CReportPage(pProfile, this);
    QWebEngineSettings* pSettings = pPage->settings();
    pSettings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    pSettings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    pSettings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    pSettings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    setPage(pPage);
    connect(this, &QWebEngineView::loadFinished, this, [this](bool bOk) { m_bPageLoaded = bOk; });
}

void CSysAuditPageView::ShowFile(const QString& strPath)
{
    m_bPageLoaded = false;
    const QUrl url = QUrl::fromLocalFile(strPath);
    if (this->url() == url)
        reload();
    else
        setUrl(url);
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
