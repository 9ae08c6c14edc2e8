/*
 * Turns the Add Agents text into agent names, and each name into the row shown before any query.
 * Resolution and reverse lookup come from HostNames.
 */
#include "console/admin/agents/AgentRows.h"

#include "Common/Format.h"
#include "Common/HostNames.h"

QStringList ParseAgentEntries(const QString& strText)
{
    QString strCompact;
    for (const QChar ch : strText) {
        if (!ch.isSpace())
            strCompact += ch;
    }
    QStringList astrAgents;
    for (const QString& strPiece : strCompact.split(u',')) {
        if (!strPiece.isEmpty())
            astrAgents.append(strPiece);
    }
    return astrAgents;
}

AGENT_ROW ResolveAgentRow(const QString& strEntered, std::uint16_t nPort)
{
    AGENT_ROW row;
    row.strAgent = strEntered;
    row.strPort = Format("%u", unsigned{nPort});
    // Fills either the address or the resolution error shown as the status.
    ResolveHostAddress(strEntered, row.strAddress, row.strStatus);
    if (!row.strAddress.isEmpty()) {
        QString strError;
        // A failed reverse lookup is not reported; its error is dropped and the entered text
        // stands in.
        LookupHostName(row.strAddress, row.strFullName, strError);
    }
    if (row.strFullName.isEmpty())
        row.strFullName = strEntered;
    return row;
}
