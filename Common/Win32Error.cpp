/*
 * Turns a Win32 error code into one line of text, looked up in the system message table or in a
 * module's table. Each constructor builds m_strText at once through MakeText. FormatText rebuilds
 * it with up to five insert strings, and Clear empties code, module and text. ShowMessageBox only
 * shows the stored text, so it reflects the last build.
 */
#include "Common/Win32Error.h"

#include "Common/Format.h"
#include "Common/Prompter.h"
#include "platform/messages/MessageTable.h"
#include "platform/win32/LastError.h"

namespace {

// The message buffer of the formatting call holds this many characters; longer messages are cut.
constexpr qsizetype MESSAGE_BUFFER_CHARS = 511;

} // namespace

// The code is read in the initialiser, so it is taken before MakeText makes any calls of its own.
CWin32Error::CWin32Error() : m_nCode(GetLastError())
{
    MakeText(nullptr);
}

CWin32Error::CWin32Error(DWORD nCode, const QString& str1, const QString& str2, const QString& str3,
                         const QString& str4, const QString& str5)
    : m_nCode(nCode)
{
    FormatText(str1, str2, str3, str4, str5);
}

// With m_pModule set, MakeText searches that table and never expands inserts, even after a later
// FormatText.
CWin32Error::CWin32Error(const CMessageTable* pModule, DWORD nCode) : m_nCode(nCode), m_pModule(pModule)
{
    MakeText(nullptr);
}

void CWin32Error::Clear()
{
    m_nCode = 0;
    m_pModule = nullptr;
    m_strText.clear();
}

void CWin32Error::FormatText(const QString& str1, const QString& str2, const QString& str3,
                             const QString& str4, const QString& str5)
{
    const QStringList astrInserts{str1, str2, str3, str4, str5};
    MakeText(&astrInserts);
}

void CWin32Error::MakeText(const QStringList* pInserts)
{
    const CMessageTable& table = m_pModule ? *m_pModule : CMessageTable::System();
    // A code missing from the table gives, for example, "Unknown error 1234".
    const std::optional<QString> message = table.Find(m_nCode);
    if (!message) {
        m_strText = Format("Unknown error %u", m_nCode);
        return;
    }
    // A module's inserts are left as they stand; the system's take the caller's strings.
    QString strMessage =
        (m_pModule == nullptr && pInserts) ? ExpandMessageInserts(*message, *pInserts) : *message;
    // The message is cut to the buffer size before line breaks are joined, so it never grows past
    // 511 characters.
    strMessage.truncate(MESSAGE_BUFFER_CHARS);

    // One line: each CR LF or LF CR pair becomes one blank.
    m_strText.clear();
    m_strText.reserve(strMessage.size());
    for (qsizetype i = 0; i < strMessage.size(); ++i) {
        const QChar ch = strMessage[i];
        // Only a pair joins: for "A\r\nB" the result is "A B". A lone "\n", or one at the very
        // end, is kept as it is.
        if ((ch == u'\r' || ch == u'\n') && i + 1 < strMessage.size()) {
            const QChar next = strMessage[i + 1];
            if ((ch == u'\r' && next == u'\n') || (ch == u'\n' && next == u'\r')) {
                m_strText.append(u' ');
                ++i;
                continue;
            }
        }
        m_strText.append(ch);
    }
}

void CWin32Error::ShowMessageBox(QObject* pParent, const QString& strWhatFailed) const
{
    CPrompter::Get().MessageBox(pParent, Format("%s -\n%s", strWhatFailed, m_strText),
                                QStringLiteral("Error"), MB_ICONERROR | MB_OK);
}
