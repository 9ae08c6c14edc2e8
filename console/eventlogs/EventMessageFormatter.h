// The texts that the log databases keep for an event record: the account of its user, its
// category and its full description. The texts come from the message files that the record's
// source registered below the event-log key of its computer's registry; the files are message
// tables kept as data (platform/messages/MessageFile.h), read from the computer's folder of the
// host model, never loaded as code. Every result is cached for the formatter's lifetime, so a
// poll of many records of few sources reads each registration, file and account only once.
//
// Record texts and message texts come from other machines: they are only ever put into a
// message by our own expander (ExpandMessageInserts), never used as a format of ours.
#pragma once

#include "console/eventlogs/TextCache.h"
#include "platform/eventlog/EventLog.h"
#include "platform/messages/MessageTable.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class CRegKey;

class CEventMessageFormatter
{
public:
    // Each cache keeps at most nCacheLimit entries; past that the least recently used go.
    explicit CEventMessageFormatter(qsizetype nCacheLimit = DEFAULT_CACHE_LIMIT);
    virtual ~CEventMessageFormatter();
    CEventMessageFormatter(const CEventMessageFormatter&) = delete;
    CEventMessageFormatter& operator=(const CEventMessageFormatter&) = delete;

    // A record's user is a SID in its textual form ("S-1-5-21-...", as records of Windows
    // computers keep it) or an account name (as this system's own writers keep it, "s-jones"
    // too), which is its own account text. Empty for a record without a user and for a SID that
    // no account table names.
    QString GetAccountName(const EventLogRecord& record);
    // Looked up on the computer, then on this one.
    QString GetRemoteAccountName(const QString& strComputer, const EventLogRecord& record);

    QString GetCategory(const EventLogRecord& record, const QString& strLog);
    QString GetRemoteCategory(const QString& strComputer, const EventLogRecord& record,
                              const QString& strLog);

    QString GetDescription(const EventLogRecord& record, const QString& strLog);
    QString GetRemoteDescription(const QString& strComputer, const EventLogRecord& record,
                                 const QString& strLog);

    // A message-file path as registered on the computer, with the computer's own
    // %ProgramFiles% and %SystemRoot% put in: still a path on that computer.
    QString MapRemotePath(const QString& strComputer, const QString& strPath);

    // A SID from its textual form ("S-1-5-21-...", also inside "%{...}"), or nothing.
    static std::optional<QByteArray> SidFromText(const QString& strText);

    // The event's message with its inserts: the template's own line breaks count as blanks
    // (its last one goes), "%n" is a line end, "%1" ... are the arguments.
    static QString FormatDescriptionText(const QString& strTemplate, const QStringList& astrArguments);
    // Puts the parameter file's texts in place of each "%%" followed by digits, once: a put-in
    // text is not looked at again. nReplaced counts the replacements.
    static QString ExpandParameters(const QString& strText, const CMessageTable& parameters, int& nReplaced);

    // How many entries each cache holds now.
    struct CacheSizes
    {
        qsizetype nPaths = 0;
        qsizetype nEnvironment = 0;
        qsizetype nCategories = 0;
        qsizetype nDescriptions = 0;
        qsizetype nAccounts = 0;
    };
    CacheSizes GetCacheSizes() const;

    static constexpr qsizetype DEFAULT_CACHE_LIMIT = 4096;
    static constexpr int MAX_INSERTION_STRINGS = 1024;

private:
    QString AccountName(const QString& strComputer, bool bRemote, const EventLogRecord& record);
    QString Category(const QString& strComputer, bool bRemote, const EventLogRecord& record,
                     const QString& strLog);
    QString Description(const QString& strComputer, bool bRemote, const EventLogRecord& record,
                        const QString& strLog);
    // The account text of a SID on one computer.
    std::optional<QString> LookupSid(const QString& strComputer, const QByteArray& sid) const;
    // The source's registration: the computer's, or for a computer that cannot be reached this
    // computer's when bFallBack is set.
    bool OpenSourceKey(const QString& strComputer, bool bFallBack, const QString& strLog,
                       const QString& strSource, CRegKey& key) const;
    // The message table of a registered path on the computer; null when it cannot be read or
    // would lie outside the computer's folder.
    const CMessageTable* LoadMessageFile(const QString& strComputer, const QString& strPath);

    CTextCache m_paths;
    CTextCache m_environment;
    CTextCache m_categories;
    CTextCache m_descriptions;
    CTextCache m_accounts;
    // The message files read so far, by their file; emptied when it passes the limit.
    QHash<QString, std::shared_ptr<const CMessageTable>> m_files;
};
