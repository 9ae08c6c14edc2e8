/*
 * Keeps commands in a map keyed by id, each with its prompt text, run handler, update handler and
 * last known state. Add and the two setters create the entry on first use through operator[], so
 * texts and handlers may be given in any order, while the getters return empty values for unknown
 * ids. Execute refuses a command by the enablement stored in its state, which starts true and
 * changes only when Update asks.
 */
#include "console/ui/CommandTable.h"

void CCommandTable::Add(quint32 nID, const QString& strText, const QString& strPromptTip)
{
    COMMAND& command = m_commands[nID];
    command.state.strText = strText;
    command.strPromptTip = strPromptTip;
}

QString CCommandTable::PromptTip(quint32 nID) const
{
    const auto it = m_commands.find(nID);
    return it == m_commands.end() ? QString() : it->second.strPromptTip;
}

void CCommandTable::SetHandler(quint32 nID, Handler handler)
{
    m_commands[nID].handler = std::move(handler);
}

CCommandTable::Handler CCommandTable::GetHandler(quint32 nID) const
{
    const auto it = m_commands.find(nID);
    return it == m_commands.end() ? Handler() : it->second.handler;
}

CCommandTable::UpdateHandler CCommandTable::GetUpdateHandler(quint32 nID) const
{
    const auto it = m_commands.find(nID);
    return it == m_commands.end() ? UpdateHandler() : it->second.updateHandler;
}

void CCommandTable::SetUpdateHandler(quint32 nID, UpdateHandler handler)
{
    m_commands[nID].updateHandler = std::move(handler);
}

bool CCommandTable::Execute(quint32 nID)
{
    const auto it = m_commands.find(nID);
    if (it == m_commands.end() || !it->second.handler || !it->second.state.bEnabled)
        return false;
    // A copy: the handler may replace itself.
    const Handler handler = it->second.handler;
    handler();
    return true;
}

COMMAND_STATE CCommandTable::Update(quint32 nID)
{
    const auto it = m_commands.find(nID);
    if (it == m_commands.end())
        return {false, false, false, QString()};
    COMMAND& command = it->second;
    if (!command.updateHandler) {
        // Without an update handler, enablement follows the run handler alone; the check and text
        // stay as last set.
        command.state.bEnabled = static_cast<bool>(command.handler);
        return command.state;
    }
    // Each ask starts from a fresh CCmdUI with every field unset, so only what the handler sets
    // overwrites the stored state and anything it leaves alone keeps its previous answer.
    CCmdUI cmdUI(nID);
    // Called through a copy, so a handler that replaces itself during the call does not destroy
    // the function being run.
    const UpdateHandler updateHandler = command.updateHandler;
    updateHandler(cmdUI);
    if (cmdUI.Enabled())
        command.state.bEnabled = *cmdUI.Enabled();
    if (cmdUI.Checked()) {
        command.state.bChecked = *cmdUI.Checked();
        // Once any answer sets a check, bCheckable stays true; nothing here clears it again.
        command.state.bCheckable = true;
    }
    if (cmdUI.Text())
        command.state.strText = *cmdUI.Text();
    return command.state;
}

const COMMAND_STATE& CCommandTable::State(quint32 nID) const
{
    // Unknown ids share one static disabled state, so the returned reference stays valid after the
    // call.
    static const COMMAND_STATE UNKNOWN{false, false, false, QString()};
    const auto it = m_commands.find(nID);
    return it == m_commands.end() ? UNKNOWN : it->second.state;
}
