// What the agents window shows of an agent before any query: the text the user entered, the
// dotted address it resolves to, the agents' port, the host name and, when the name did not
// resolve, why. No GUI: the window fills its rows from these.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// The port every agent listens on.
inline constexpr std::uint16_t AGENT_PORT = 7257;

struct AGENT_ROW
{
    // As entered; the agent list keeps this text.
    QString strAgent;
    // Dotted; empty when the name did not resolve.
    QString strAddress;
    QString strPort;
    // The host name of the address, or the entered text when the address has none.
    QString strFullName;
    // Why the name did not resolve; empty when it did.
    QString strStatus;
};

// The agents of one entry of the Add Agents dialog: every blank (and tab or line break) taken out,
// then the pieces between commas. Empty pieces (",," or a comma at an end) add nothing.
QStringList ParseAgentEntries(const QString& strText);

// The row of an entered agent, its port written "%u". A name that does not resolve still gives a
// row, with its error as the status.
AGENT_ROW ResolveAgentRow(const QString& strEntered, std::uint16_t nPort);
