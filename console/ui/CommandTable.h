// Commands by id: what a command does and the handler that says, whenever asked, whether it is
// enabled, checked and what its text is. Plain logic; CCommandRegistry (CommandRegistry.h) ties
// each command to its QAction and asks on a timer and before a menu shows.
#pragma once

#include <QString>

#include <functional>
#include <map>
#include <optional>

// Handed to an update handler, which sets what it decides; what it leaves alone stays.
class CCmdUI
{
public:
    explicit CCmdUI(quint32 nID) : m_nID(nID) {}

    quint32 GetID() const { return m_nID; }
    void Enable(bool bOn = true) { m_enabled = bOn; }
    // 0 not checked, 1 checked (2, indeterminate, shows as checked).
    void SetCheck(int nCheck = 1) { m_checked = nCheck != 0; }
    void SetText(const QString& strText) { m_text = strText; }

    const std::optional<bool>& Enabled() const { return m_enabled; }
    const std::optional<bool>& Checked() const { return m_checked; }
    const std::optional<QString>& Text() const { return m_text; }

private:
    quint32 m_nID;
    std::optional<bool> m_enabled;
    std::optional<bool> m_checked;
    std::optional<QString> m_text;
};

struct COMMAND_STATE
{
    bool bEnabled = true;
    bool bChecked = false;
    // Set once a handler has given the command a check state: it shows as a check from then on.
    bool bCheckable = false;
    QString strText;

    bool operator==(const COMMAND_STATE&) const = default;
};

class CCommandTable
{
public:
    using Handler = std::function<void()>;
    using UpdateHandler = std::function<void(CCmdUI&)>;

    // A command with its menu text and "prompt\ntip" text; adding an id again replaces its texts.
    void Add(quint32 nID, const QString& strText, const QString& strPromptTip = {});
    bool Contains(quint32 nID) const { return m_commands.count(nID) != 0; }
    QString PromptTip(quint32 nID) const;

    void SetHandler(quint32 nID, Handler handler);
    void SetUpdateHandler(quint32 nID, UpdateHandler handler);
    // The handlers set so far (empty ones when none is), so that an owner can put its own in
    // front of them.
    Handler GetHandler(quint32 nID) const;
    UpdateHandler GetUpdateHandler(quint32 nID) const;

    // Runs the command's handler; false when it has none (or the id is unknown) or is disabled.
    bool Execute(quint32 nID);

    // Asks the update handler and returns the new state. A command without one is enabled exactly
    // when it has a handler, so that a button nobody answers for cannot be pressed.
    COMMAND_STATE Update(quint32 nID);
    const COMMAND_STATE& State(quint32 nID) const;

private:
    struct COMMAND
    {
        QString strPromptTip;
        Handler handler;
        UpdateHandler updateHandler;
        COMMAND_STATE state;
    };
    std::map<quint32, COMMAND> m_commands;
};
