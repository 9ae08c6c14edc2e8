// The Event Log Manager window inside its tab of the main frame: caption and tab "Event Log
// Manager", and the view filling it. The window's document holds no data (the template's plain
// document); closing the tab closes the window, and opening it again starts empty.
#pragma once

#include <QWidget>

class CEventLogMgrView;

class CEventLogMgrFrame : public QWidget
{
    Q_OBJECT

public:
    // Makes the view and runs its initial update.
    explicit CEventLogMgrFrame(QWidget* pParent = nullptr);

    CEventLogMgrView* GetView() const { return m_pView; }

private:
    CEventLogMgrView* m_pView;
};
