// Message texts by code, in place of the message tables of Windows modules. The system's own
// table holds the Win32 texts that the stand-ins' result codes need; other tables (event
// message files) are filled from data files, never loaded as code.
#pragma once

#include "platform/win32/Win32Types.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

class CMessageTable
{
public:
    // Texts are kept as a message compiler leaves them: with their final line end.
    void Add(DWORD nCode, const QString& strText);
    std::optional<QString> Find(DWORD nCode) const;
    bool IsEmpty() const { return m_texts.isEmpty(); }
    // Every code that has a text, in no particular order.
    QList<DWORD> Codes() const { return m_texts.keys(); }

    // The Win32 system messages.
    static const CMessageTable& System();

private:
    QHash<DWORD, QString> m_texts;
};

// Replaces the inserts %1 to %99 (with an optional "!format!" part) by the given strings,
// "%n" by a line end and "%%" by "%"; an insert without a string stays as it is.
QString ExpandMessageInserts(const QString& strMessage, const QStringList& astrInserts);
