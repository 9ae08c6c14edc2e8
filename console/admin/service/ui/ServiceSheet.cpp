/*
 * Builds the service configuration sheet: a tab widget holding the status page first, then the
 * five configuration pages. Each configuration page except highlighting is created on the sheet's
 * registry store. The registry is held by reference, so it must outlive the sheet. Closing is
 * turned into hiding, so the sheet and its pages live on until the parent deletes them.
 */
#include "console/admin/service/ui/ServiceSheet.h"

#include "console/admin/service/ui/ServicePageAlarms.h"
#include "console/admin/service/ui/ServicePageFiltering.h"
#include "console/admin/service/ui/ServicePageHighlightings.h"
#include "console/admin/service/ui/ServicePageMembers.h"
#include "console/admin/service/ui/ServicePageStoreForward.h"

#include <QCloseEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

CServiceSheet::CServiceSheet(QWidget* pParent, CRegistry& registry, CServicePageStatus::ShellOpener shellOpen)
    : QDialog(pParent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint),
      m_registry(registry)
{
    setObjectName(QStringLiteral("CServiceSheet"));
    setWindowTitle(QStringLiteral("Pellion Service Configuration"));
    setModal(false);
    auto* pLayout = new QVBoxLayout(this);
    m_pTabs = new QTabWidget(this);
    m_pTabs->setAccessibleName(QStringLiteral("Service configuration pages"));
    // All six tabs in sight: the sheet is as wide as they are.
    m_pTabs->setUsesScrollButtons(false);
    pLayout->addWidget(m_pTabs);

    m_pStatusPage = new CServicePageStatus(m_pTabs, m_registry, std::move(shellOpen));
    m_pTabs->addTab(m_pStatusPage, QStringLiteral("Service Status"));
    AddConfigurationPages();
    // Index 0 is the status page because it is added first; the Page enum relies on the insertion
    // order here.
    m_pTabs->setCurrentIndex(PAGE_STATUS);
}

void CServiceSheet::AddConfigurationPages()
{
    // The tab order must follow the Page enum, from PAGE_MEMBERS to PAGE_STORE_FORWARD.
    m_pTabs->addTab(new CServicePageMembers(m_pTabs, &m_registry), QStringLiteral("Domain Members to Poll"));
    m_pTabs->addTab(new CServicePageFiltering(m_pTabs, &m_registry), QStringLiteral("Filtering"));
    m_pTabs->addTab(new CServicePageHighlightings(m_pTabs), QStringLiteral("Highlighting"));
    m_pTabs->addTab(new CServicePageAlarms(m_pTabs, &m_registry), QStringLiteral("Alarms"));
    m_pTabs->addTab(new CServicePageStoreForward(m_pTabs, &m_registry), QStringLiteral("Store / Forward"));
}

void CServiceSheet::closeEvent(QCloseEvent* pEvent)
{
    // Ignoring the event keeps the window from closing; hide() then takes it off the screen with
    // its pages untouched.
    pEvent->ignore();
    hide();
}
