// The text of a Win32 error code, on one line, for the error texts that operations return.
#pragma once

#include "platform/win32/Win32Types.h"

#include <QString>

class CMessageTable;
class QObject;

class CWin32Error
{
public:
    // The calling thread's last error.
    CWin32Error();
    // The system's message for the code, with the strings as its inserts %1 to %5.
    explicit CWin32Error(DWORD nCode, const QString& str1 = {}, const QString& str2 = {},
                         const QString& str3 = {}, const QString& str4 = {}, const QString& str5 = {});
    // The message of another message table (an event message file); inserts stay as they are.
    CWin32Error(const CMessageTable* pModule, DWORD nCode);

    void Clear();
    void FormatText(const QString& str1 = {}, const QString& str2 = {}, const QString& str3 = {},
                    const QString& str4 = {}, const QString& str5 = {});
    const QString& GetText() const { return m_strText; }
    DWORD GetCode() const { return m_nCode; }

    // An error box: "what failed -", a line break and the error text.
    void ShowMessageBox(QObject* pParent, const QString& strWhatFailed) const;

private:
    void MakeText(const QStringList* pInserts);

    DWORD m_nCode = 0;
    const CMessageTable* m_pModule = nullptr;
    QString m_strText;
};
