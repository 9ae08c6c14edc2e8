// "Pellion Service Configuration": the modeless sheet that edits what the collector service reads
// from the console's key, with six pages in a fixed order. It has no OK, Cancel or Apply: each
// page writes its own values. Closing it hides it, so the main frame keeps one sheet for the whole
// run and every page keeps its state, unsaved changes included, while it is hidden.
#pragma once

#include "console/admin/service/ui/ServicePageStatus.h"

#include <QDialog>

class CRegistry;
class QTabWidget;

class CServiceSheet : public QDialog
{
    Q_OBJECT

public:
    // The tabs, in their order.
    enum Page
    {
        PAGE_STATUS = 0,
        PAGE_MEMBERS,
        PAGE_FILTERING,
        PAGE_HIGHLIGHTING,
        PAGE_ALARMS,
        PAGE_STORE_FORWARD,
        PAGE_COUNT
    };

    // The pages read and write the console's key through the registry store; Browse and the
    // like open files through shellOpen.
    CServiceSheet(QWidget* pParent, CRegistry& registry, CServicePageStatus::ShellOpener shellOpen);

    QTabWidget* GetTabs() const { return m_pTabs; }
    CServicePageStatus* GetStatusPage() const { return m_pStatusPage; }

protected:
    // The caption's close button hides the sheet.
    void closeEvent(QCloseEvent* pEvent) override;

private:
    // The five configuration pages after "Service Status", on the sheet's registry store.
    void AddConfigurationPages();

    CRegistry& m_registry;
    QTabWidget* m_pTabs;
    CServicePageStatus* m_pStatusPage;
};
