/*
 * Reads and writes the collector's store and forward switches and its list of forward targets in
 * the product key, and turns the ForwardTo text into rows and back. CheckTarget vets a new
 * target's fields before they enter the list, so Format never writes a field that would split into
 * extra lines or columns when the text is read back.
 */
#include "console/admin/service/ForwardTargets.h"

#include "Common/Format.h"
#include "Common/Registry.h"
#include "console/admin/service/PortText.h"

#include <QStringList>

namespace {

const QString STORE = QStringLiteral("Store");
const QString FORWARD = QStringLiteral("Forward");
const QString FORWARD_TO = QStringLiteral("ForwardTo");

// Other_Control covers tab, carriage return and line feed; the Unicode line and paragraph
// separators are refused too, since they also break a line.
bool HasControlCharacter(const QString& strText)
{
    for (const QChar ch : strText) {
        if (ch.category() == QChar::Other_Control || ch == QChar::LineSeparator ||
            ch == QChar::ParagraphSeparator)
            return true;
    }
    return false;
}

} // namespace

CForwardTargets::CForwardTargets(CRegistry* pRegistry) : m_pRegistry(pRegistry) {}

BOOL CForwardTargets::GetStore() const
{
    // A missing value reads as storing on, and below, as forwarding off.
    return m_pRegistry->GetBool(STORE, TRUE);
}

BOOL CForwardTargets::GetForward() const
{
    return m_pRegistry->GetBool(FORWARD, FALSE);
}

QList<FORWARD_TARGET> CForwardTargets::GetTargets() const
{
    return Parse(m_pRegistry->GetString(FORWARD_TO));
}

BOOL CForwardTargets::Save(BOOL bStore, BOOL bForward, const QList<FORWARD_TARGET>& targets)
{
    const BOOL bForwardWritten = m_pRegistry->SetBool(FORWARD, bForward);
    const BOOL bStoreWritten = m_pRegistry->SetBool(STORE, bStore);
    // Each write is made even when an earlier one failed; the three results are combined only
    // afterwards.
    const BOOL bTargetsWritten = m_pRegistry->SetString(FORWARD_TO, Format(targets));
    return bForwardWritten && bStoreWritten && bTargetsWritten;
}

QList<FORWARD_TARGET> CForwardTargets::Parse(const QString& strForwardTo)
{
    QList<FORWARD_TARGET> targets;
    // Checked first because splitting an empty text would give one empty row.
    if (strForwardTo.isEmpty())
        return targets;
    for (const QString& strLine : strForwardTo.split(u'\n')) {
        QStringList astrFields = strLine.split(u'\t');
        // Missing fields become empty and extra ones are ignored: "1\thost" gives an enabled row
        // with no port.
        while (astrFields.size() < 3)
            astrFields.append(QString());
        FORWARD_TARGET target;
        // toUInt gives 0 for a non-number, so "x" reads as disabled and "2" as enabled.
        target.bEnabled = astrFields[0].toUInt() != 0;
        target.strAddress = astrFields[1];
        target.strPort = astrFields[2];
        targets.append(target);
    }
    return targets;
}

QString CForwardTargets::Format(const QList<FORWARD_TARGET>& targets)
{
    QStringList astrLines;
    for (const FORWARD_TARGET& target : targets)
        astrLines.append(
            ::Format("%u\t%s\t%s", target.bEnabled ? 1u : 0u, target.strAddress, target.strPort));
    return astrLines.join(u'\n');
}

std::optional<QString> CForwardTargets::CheckTarget(const QString& strAddress, const QString& strPort)
{
    // Control characters are checked before trimming, because trimmed() would quietly take off a
    // trailing tab or line feed instead of refusing it.
    if (HasControlCharacter(strAddress) || HasControlCharacter(strPort))
        return QStringLiteral("The address and port must not hold a tab, line break or other control "
                              "character.");
    const FORWARD_TARGET target = Trimmed(strAddress, strPort);
    if (target.strAddress.isEmpty())
        return QStringLiteral("Enter the address.");
    if (!ParsePortText(target.strPort))
        return PortTextRule();
    return std::nullopt;
}

FORWARD_TARGET CForwardTargets::Trimmed(const QString& strAddress, const QString& strPort)
{
    return FORWARD_TARGET{true, strAddress.trimmed(), strPort.trimmed()};
}
