/*
 * Reads and writes which domain computers the collector polls, and keeps the checked names as one
 * text joined with "@". Save refuses an empty selection before it touches the store.
 */
#include "console/admin/service/PollMembers.h"

#include "Common/Registry.h"

namespace {

const QString OPTION = QStringLiteral("PollOption");
const QString LIST = QStringLiteral("PollList");

} // namespace

CPollMembers::CPollMembers(CRegistry* pRegistry) : m_pRegistry(pRegistry) {}

DWORD CPollMembers::GetOption() const
{
    const DWORD nOption = m_pRegistry->GetDWORD(OPTION, POLL_LOCAL_ONLY);
    // Any stored value above POLL_LOCAL_ONLY, say 7, reads as local only.
    return nOption <= POLL_LOCAL_ONLY ? nOption : POLL_LOCAL_ONLY;
}

QStringList CPollMembers::GetList() const
{
    return SplitList(m_pRegistry->GetString(LIST));
}

std::optional<QString> CPollMembers::CheckSelection(DWORD nOption, const QStringList& astrChecked)
{
    if (nOption == POLL_SELECTED_ONLY && astrChecked.isEmpty())
        return QStringLiteral(
            "You must either select 'All members' or enable [X] at least one computer to be "
            "polled.");
    return std::nullopt;
}

BOOL CPollMembers::Save(DWORD nOption, const QStringList& astrChecked)
{
    // Refused before either write, so the store keeps its previous choice.
    if (CheckSelection(nOption, astrChecked))
        return FALSE;
    // Both writes are tried: a refusal is reported by the store, line by line.
    const BOOL bOption = m_pRegistry->SetDWORD(OPTION, nOption);
    const BOOL bList = m_pRegistry->SetString(LIST, JoinList(astrChecked));
    return bOption && bList;
}

QStringList CPollMembers::SplitList(const QString& strList)
{
    // Empty parts are dropped: "\\PC1@@\\PC2@" gives two names, and an empty text gives none.
    return strList.split(u'@', Qt::SkipEmptyParts);
}

QString CPollMembers::JoinList(const QStringList& astrNames)
{
    return astrNames.join(u'@');
}
