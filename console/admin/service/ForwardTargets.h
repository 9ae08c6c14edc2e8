// Whether the collector stores its records here ("Store") and forwards them ("Forward") to the
// computers of "ForwardTo", all in the console's product key. "ForwardTo" holds one line per
// target, "%u\t%s\t%s" (enabled 1 or 0, address, port), lines joined with a line feed. The
// collector splits it at those characters, so an address or port that held one would become
// another target: such a field is refused before it reaches the list.
#pragma once

#include "platform/win32/Win32Types.h"

#include <QList>
#include <QString>

#include <optional>

class CRegistry;

struct FORWARD_TARGET
{
    bool bEnabled = true;
    QString strAddress;
    QString strPort;

    bool operator==(const FORWARD_TARGET&) const = default;
};

class CForwardTargets
{
public:
    // The port a new target starts with.
    static constexpr unsigned DEFAULT_PORT = 7258;

    explicit CForwardTargets(CRegistry* pRegistry);

    BOOL GetStore() const;
    BOOL GetForward() const;
    QList<FORWARD_TARGET> GetTargets() const;

    // Writes "Forward", "Store", then "ForwardTo"; FALSE when the store refused any of them.
    BOOL Save(BOOL bStore, BOOL bForward, const QList<FORWARD_TARGET>& targets);

    // One row per line, each line's fields padded or cut to three; a line whose first field is
    // a number other than 0 is enabled. A trailing line feed gives a last, empty row.
    static QList<FORWARD_TARGET> Parse(const QString& strForwardTo);
    static QString Format(const QList<FORWARD_TARGET>& targets);

    // Why the fields of a new target cannot be taken, or nothing. Blanks at either end do not
    // count (Trimmed takes them off).
    static std::optional<QString> CheckTarget(const QString& strAddress, const QString& strPort);
    static FORWARD_TARGET Trimmed(const QString& strAddress, const QString& strPort);

private:
    CRegistry* m_pRegistry;
};
