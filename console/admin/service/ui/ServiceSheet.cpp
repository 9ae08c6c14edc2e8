#include "console/admin/service/ui/ServiceSheet.h"

#include <QCloseEvent>
#include <QLabel>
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
    m_pTabs->setCurrentIndex(PAGE_STATUS);
}

// ---- Placeholders until the configuration pages are built ---------------------------------
void CServiceSheet::AddConfigurationPages()
{
    const char16_t* const CAPTIONS[] = {
        u"Domain Members to Poll", u"Filtering", u"Highlighting", u"Alarms", u"Store / Forward",
    };
    for (const char16_t* pszCaption : CAPTIONS) {
        auto* pPage = new QWidget(m_pTabs);
        auto* pLayout = new QVBoxLayout(pPage);
        auto* pNote = new QLabel(QStringLiteral("This page is not available yet."), pPage);
        pNote->setEnabled(false);
        pLayout->addWidget(pNote, 0, Qt::AlignCenter);
        m_pTabs->addTab(pPage, QString::fromUtf16(pszCaption));
    }
}
// ---- End of the placeholders ----------------------------------------------------------------

void CServiceSheet::closeEvent(QCloseEvent* pEvent)
{
    pEvent->ignore();
    hide();
}
