// The agents window ("Windows Agents") inside its MDI child: the "Windows Agents" toolbar (Add,
// Delete, Show Logfile, Set Targets, Refresh, Refresh All, with pictures and captions) over the
// view. The window is made once per run: closing its MDI child only hides it, so its rows and
// their last status values are there when "Agents > Display" shows it again.
#pragma once

#include "console/admin/agents/ui/AgentsView.h"

#include <QMainWindow>
#include <QPointer>

class CTextToolBar;
class QMdiSubWindow;

class CAgentsFrame : public QMainWindow
{
    Q_OBJECT

public:
    // Makes the toolbar and the view and runs the view's initial update.
    explicit CAgentsFrame(AGENT_LIST_SERVICES services, QWidget* pParent = nullptr);
    ~CAgentsFrame() override;

    CAgentsView* GetView() const { return m_pView; }
    CTextToolBar* GetToolBar() const { return m_pToolBar; }

protected:
    bool event(QEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    CAgentsView* m_pView = nullptr;
    CTextToolBar* m_pToolBar = nullptr;
    QPointer<QMdiSubWindow> m_pChild;
};
