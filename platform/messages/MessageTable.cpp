/*
 * Keeps message texts keyed by a numeric code in a hash, builds one process-wide table of system
 * texts on first use, and expands the %-inserts of a text. Add stores a text under its code and
 * Find gives a copy or nothing, so a caller can tell a missing code from an empty text. System
 * fills its table once, in a static initializer, from a fixed list of code and text pairs, and
 * appends a CR-LF to each text. ExpandMessageInserts then works on a text found there or
 * elsewhere, filling %1 to %99 from a list of strings.
 */
#include "platform/messages/MessageTable.h"

void CMessageTable::Add(DWORD nCode, const QString& strText)
{
    // QHash::insert replaces the value of a key that is already present, so adding a code twice
    // keeps the last text.
    m_texts.insert(nCode, strText);
}

std::optional<QString> CMessageTable::Find(DWORD nCode) const
{
    // One lookup serves both the presence test and the value; an absent code gives nullopt rather
    // than an empty string, so a code whose text is empty is still found.
    const auto it = m_texts.constFind(nCode);
    if (it == m_texts.constEnd())
        return std::nullopt;
    return *it;
}

const CMessageTable& CMessageTable::System()
{
    // The lambda runs once, on the first call; C++ makes concurrent first callers wait for it, and
    // every later call returns the same table.
    static const CMessageTable table = [] {
        struct Entry
        {
            DWORD nCode;
            const char* pText;
        };
        // Should two entries share a code, Add keeps the text of the later one.
        static const Entry ENTRIES[] = {
            {ERROR_SUCCESS, "The operation completed successfully."},
            {1, "Incorrect function."},
            {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
            {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
            {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
            {ERROR_ACCESS_DENIED, "Access is denied."},
            {ERROR_INVALID_HANDLE, "The handle is invalid."},
            {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command."},
            {ERROR_INVALID_DATA, "The data is invalid."},
            {ERROR_NOT_READY, "The device is not ready."},
            {ERROR_WRITE_FAULT, "The system cannot write to the specified device."},
            {ERROR_READ_FAULT, "The system cannot read from the specified device."},
            {ERROR_SHARING_VIOLATION,
             "The process cannot access the file because it is being used by another process."},
            {ERROR_HANDLE_EOF, "Reached the end of the file."},
            {ERROR_NOT_SUPPORTED, "The request is not supported."},
            {ERROR_BAD_NETPATH, "The network path was not found."},
            {ERROR_FILE_EXISTS, "The file exists."},
            {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
            {ERROR_BROKEN_PIPE, "The pipe has been ended."},
            {ERROR_DISK_FULL, "There is not enough space on the disk."},
            {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
            {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
            {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
            {ERROR_BUSY, "The requested resource is in use by another program."},
            {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
            {ERROR_MORE_DATA, "More data is available."},
            {ERROR_NO_MORE_ITEMS, "No more data is available."},
            {ERROR_DIRECTORY, "The directory name is invalid."},
            {ERROR_MR_MID_NOT_FOUND,
             "The system cannot find message text for message number 0x%1 in the message file for %2."},
            {ERROR_BADDB, "The configuration registry database is corrupt."},
            {ERROR_BADKEY, "The configuration registry key is invalid."},
            {ERROR_CANTOPEN, "The configuration registry key could not be opened."},
            {ERROR_CANTREAD, "The configuration registry key could not be read."},
            {ERROR_CANTWRITE, "The configuration registry key could not be written."},
            {ERROR_KEY_DELETED,
             "Illegal operation attempted on a registry key that has been marked for deletion."},
            {ERROR_INVALID_SERVICE_CONTROL, "The requested control is not valid for this service."},
            {ERROR_SERVICE_REQUEST_TIMEOUT,
             "The service did not respond to the start or control request in a timely fashion."},
            {ERROR_SERVICE_ALREADY_RUNNING, "An instance of the service is already running."},
            {ERROR_SERVICE_DOES_NOT_EXIST, "The specified service does not exist as an installed service."},
            {ERROR_SERVICE_CANNOT_ACCEPT_CTRL, "The service cannot accept control messages at this time."},
            {ERROR_SERVICE_NOT_ACTIVE, "The service has not been started."},
            {ERROR_SERVICE_MARKED_FOR_DELETE, "The specified service has been marked for deletion."},
            {ERROR_SERVICE_EXISTS, "The specified service already exists."},
            {ERROR_SERVICE_DISABLED,
             "The service cannot be started, either because it is disabled or because it "
             "has no enabled devices associated with it."},
            {ERROR_FAILED_SERVICE_CONTROLLER_CONNECT,
             "The service process could not connect to the service controller."},
            {ERROR_PROCESS_ABORTED, "The process terminated unexpectedly."},
            {ERROR_INVALID_COMPUTERNAME, "The format of the specified computer name is invalid."},
            {ERROR_NO_SYSTEM_RESOURCES,
             "Insufficient system resources exist to complete the requested service."},
            {ERROR_TIMEOUT, "This operation returned because the timeout period expired."},
            {ERROR_EVENTLOG_FILE_CORRUPT, "The event log file is corrupted."},
            {ERROR_EVENTLOG_CANT_START,
             "No event log file could be opened, so the event logging service did not start."},
            {ERROR_LOG_FILE_FULL, "The event log file is full."},
            {1208, "An extended error has occurred."},
            {1222, "The network is not present or not started."},
            {1332, "No mapping between account names and security IDs was done."},
            {1337, "The security ID structure is invalid."},
            {1355, "The specified domain either does not exist or could not be contacted."},
        };
        // Built locally and returned by value, so the static is initialized from a finished table.
        CMessageTable messages;
        for (const Entry& entry : ENTRIES)
            messages.Add(entry.nCode, QString::fromLatin1(entry.pText) + QStringLiteral("\r\n"));
        return messages;
    }();
    return table;
}

QString ExpandMessageInserts(const QString& strMessage, const QStringList& astrInserts)
{
    QString strOut;
    // The output is often about as long as the input, so reserving its size avoids most regrowth;
    // longer inserts still grow it.
    strOut.reserve(strMessage.size());
    const qsizetype n = strMessage.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = strMessage[i];
        // A '%' as the last character has nothing after it and is copied as it is.
        if (ch != u'%' || i + 1 >= n) {
            strOut.append(ch);
            continue;
        }
        const QChar next = strMessage[i + 1];
        // "%%" gives one '%', and ++i skips the second so that it is not read as the start of
        // another escape.
        if (next == u'%') {
            strOut.append(u'%');
            ++i;
        } else if (next == u'n') {
            // "%n" becomes CR-LF, the same line end that the stored texts carry.
            strOut.append(QStringLiteral("\r\n"));
            ++i;
        } else if (next >= u'1' && next <= u'9') {
            qsizetype j = i + 1;
            int nInsert = 0;
            // At most two digits are read (positions i+1 and i+2), so "%123" is insert 12 followed
            // by a literal '3'; nInsert is at least 1 because the first digit is not zero.
            while (j < n && j < i + 3 && strMessage[j].isDigit())
                nInsert = nInsert * 10 + strMessage[j++].digitValue();
            // A "!format!" part right after the number is skipped whole: in "%1!s! end" j stands
            // on the '!' at index 2, indexOf finds the next at index 4, and j becomes 5, so the
            // format text is dropped. Without a closing '!', indexOf gives -1 and j stays on the
            // opening '!'.
            if (j < n && strMessage[j] == u'!') {
                const qsizetype nClose = strMessage.indexOf(u'!', j + 1);
                if (nClose > 0)
                    j = nClose + 1;
            }
            // An insert with a string replaces the whole escape, and i = j - 1 lets the loop's ++i
            // resume right after it. With too few strings only the '%' is copied here, and the
            // digits follow as plain text on the next passes, so "%3" with two strings stays "%3".
            if (nInsert <= astrInserts.size()) {
                strOut.append(astrInserts[nInsert - 1]);
                i = j - 1;
            } else {
                strOut.append(ch);
            }
        } else {
            // Any other character after '%' leaves the '%' as it is, and the next pass copies that
            // character.
            strOut.append(ch);
        }
    }
    return strOut;
}
