// The one registry of a window's commands: each command id has a QAction carrying its text, its
// status-bar prompt and its tooltip ("prompt\ntip"), runs its handler when triggered (a checkable one
// when the user toggles it, UserToggle.h) and takes its enabled, checked and text state from its
// update handler. The owner calls UpdateAll on its command-update tick (TICK_MS); a menu attached with
// AttachMenu asks again just before it shows, so what the user sees is never older than the data.
#pragma once

#include "console/ui/CommandTable.h"

#include <QObject>

#include <map>

class QAction;
class QMenu;
class QWidget;

class CCommandRegistry : public QObject
{
    Q_OBJECT

public:
    // The period of the command-update tick of windows and dialogs.
    static constexpr int TICK_MS = 250;

    explicit CCommandRegistry(QObject* pParent = nullptr);

    // Adds a command and returns its action, owned by the registry; adding an id again gives the
    // same action with the new texts.
    QAction* Add(quint32 nID, const QString& strText, const QString& strPromptTip = {});
    // The command's action, or null.
    QAction* Action(quint32 nID) const;

    void SetHandler(quint32 nID, CCommandTable::Handler handler);
    void SetUpdateHandler(quint32 nID, CCommandTable::UpdateHandler handler);

    void Update(quint32 nID);
    void UpdateAll();
    // Updates the registry's actions in pMenu and its submenus each time one of them is about to
    // show; submenus added later are attached on their own.
    void AttachMenu(QMenu* pMenu);

    const CCommandTable& Table() const { return m_table; }

private:
    void Run(quint32 nID);
    void Apply(quint32 nID, const COMMAND_STATE& state);
    void UpdateMenu(QMenu* pMenu);

    CCommandTable m_table;
    std::map<quint32, QAction*> m_actions;
};

// The popup of the main menu whose title, without its "&", is strTitle: a window inside the main
// window shows it as its context menu, so its commands reach that window. Null when the widget is
// not inside a main window with such a menu.
QMenu* FindMainMenu(const QWidget* pWidget, const QString& strTitle);
