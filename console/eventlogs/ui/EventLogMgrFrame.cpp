/*
 * Builds the manager window: a zero-margin layout lets the view fill it edge to edge, and the
 * view's initial update runs as soon as the window exists.
 */
#include "console/eventlogs/ui/EventLogMgrFrame.h"

#include "console/eventlogs/ui/EventLogMgrView.h"

#include <QVBoxLayout>

CEventLogMgrFrame::CEventLogMgrFrame(QWidget* pParent) : QWidget(pParent), m_pView(new CEventLogMgrView(this))
{
    setObjectName(QStringLiteral("CEventLogMgrFrame"));
    // The MDI child and its tab take this caption.
    setWindowTitle(QStringLiteral("Event Log Manager"));
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addWidget(m_pView);
    m_pView->OnInitialUpdate();
}
