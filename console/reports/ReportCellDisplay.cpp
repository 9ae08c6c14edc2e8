/*
 * Produces the cell texts, row images and row colours of the report views. Most kinds take their
 * cell texts straight from their own record class. The Other kind goes through a table, built
 * once, that links each Other column code to a member of CLogRecordOther by name. Highlighting
 * settings are read from and written to the client settings under fixed names. CRowHighlighter
 * combines them with a time per row to colour rows by age, falling back to banding in pairs of
 * rows.
 */
#include "console/reports/ReportCellDisplay.h"

#include "Common/ClientSettings.h"
#include "Common/Format.h"

#include <utility>
#include <vector>

namespace {

// The record member of each Other column, found once by the member names of the column table.
class COtherColumns
{
public:
    // Walks the Other columns in table order, so each vector entry sits at its column's place in
    // that table; Field finds it as the code minus COLUMN_CODE_OTHER_FIRST.
    COtherColumns()
    {
        for (const COLUMN_DEF& column : Columns(ColumnKind::Other)) {
            const RECORD_FIELD<CLogRecordOther>* pFound = nullptr;
            // The loop has no break, so when several fields share a name the last one wins. A
            // column with no matching field gets null, and its cells stay empty.
            for (const RECORD_FIELD<CLogRecordOther>& field : CLogRecordOther::Fields()) {
                if (field.strName == column.strMember)
                    pFound = &field;
            }
            m_apFields.push_back(pFound);
        }
    }

    const RECORD_FIELD<CLogRecordOther>* Field(ColumnCode nCode) const
    {
        // Codes outside the Other range give null instead of an index outside the vector.
        if (nCode < COLUMN_CODE_OTHER_FIRST || nCode > COLUMN_CODE_OTHER_LAST)
            return nullptr;
        return m_apFields[size_t(nCode - COLUMN_CODE_OTHER_FIRST)];
    }

private:
    std::vector<const RECORD_FIELD<CLogRecordOther>*> m_apFields;
};

constexpr ColumnCode CODE_OTHER_PRIME_KEY = 0x4B;
constexpr ColumnCode CODE_OTHER_FLAGS = 0x4C;
constexpr ColumnCode CODE_OTHER_READ = 0x4D;
constexpr ColumnCode CODE_OTHER_RECORD_TEXT = 0x53;

} // namespace

// ---- Cell texts ------------------------------------------------------------------------------------

void CReportCellDisplay::GetCellText(const CLogRecordWindows& record, ColumnCode nCode, BOOL bSortFormat,
                                     QString& strText, QString& strFullText)
{
    record.GetColumnText(nCode, bSortFormat, strText, strFullText);
}

void CReportCellDisplay::GetCellText(const CLogRecordSyslog& record, ColumnCode nCode, BOOL bSortFormat,
                                     QString& strText, QString& strFullText)
{
    record.GetColumnText(nCode, bSortFormat, strText, strFullText);
}

void CReportCellDisplay::GetCellText(const CLogRecordSNMP& record, ColumnCode nCode, BOOL bSortFormat,
                                     QString& strText, QString& strFullText)
{
    record.GetColumnText(nCode, bSortFormat, strText, strFullText);
}

void CReportCellDisplay::GetCellText(const CLogRecordOpenVMS& record, ColumnCode nCode, BOOL bSortFormat,
                                     QString& strText, QString& strFullText)
{
    record.GetColumnText(nCode, bSortFormat, strText, strFullText);
}

void CReportCellDisplay::GetCellText(const CLogRecordALL& record, ColumnCode nCode, BOOL bSortFormat,
                                     QString& strText, QString& strFullText)
{
    record.GetColumnText(nCode, bSortFormat, strText, strFullText);
}

void CReportCellDisplay::GetCellText(const CLogRecordOther& record, ColumnCode nCode, BOOL bSortFormat,
                                     QString& strText, QString& strFullText)
{
    // Built on first use and kept for the life of the process, so the name matching runs only
    // once.
    static const COtherColumns COLUMNS;
    strText.clear();
    strFullText.clear();
    const RECORD_FIELD<CLogRecordOther>* pField = COLUMNS.Field(nCode);
    if (!pField)
        return;
    // A field type with no case below leaves both texts empty.
    switch (pField->type) {
    case RecordFieldType::Date:
        // The Other dates keep the user's form even where the text must order as text.
        strText = CLogRecordOther::FormatDateTime(record.*pField->pDate);
        break;
    case RecordFieldType::Long: {
        const unsigned nValue = unsigned(record.*pField->pLong);
        // The sort form pads the number to ten digits so keys order as text, e.g. 42 becomes
        // "0000000042"; otherwise it is "42". Flags show as eight hex digits (255 as 000000FF),
        // and the read field shows Yes for any nonzero value.
        if (nCode == CODE_OTHER_PRIME_KEY)
            strText = bSortFormat ? Format("%-10.10u", nValue) : Format("%u", nValue);
        else if (nCode == CODE_OTHER_FLAGS)
            strText = Format("%08X", nValue);
        else if (nCode == CODE_OTHER_READ)
            strText = nValue ? QStringLiteral("Yes") : QStringLiteral("No");
        else
            strText = bSortFormat ? Format("%-10.10u", nValue) : Format("%u", nValue);
        break;
    }
    case RecordFieldType::Text:
        // The shown record text is folded by record type while the full text keeps it whole, so
        // this case returns before the full text is set to the shown one.
        if (nCode == CODE_OTHER_RECORD_TEXT) {
            strText = FoldRecordText(record.GetRecordType(), record.GetRecordText());
            strFullText = record.GetRecordText();
            return;
        }
        strText = record.*pField->pText;
        break;
    }
    // For every other field the full text equals the shown text.
    strFullText = strText;
}

// ---- Row images ------------------------------------------------------------------------------------

int CReportCellDisplay::GetRowImageWindows(int nEventType)
{
    // Event types not listed give image 0.
    switch (nEventType) {
    case 1:
        return 4;
    case 2:
        return 2;
    case 8:
        return 6;
    case 16:
        return 8;
    default:
        return 0;
    }
}

int CReportCellDisplay::GetRowImageSyslog(int nSeverity)
{
    // Severities 0 to 3 share one image and 4 has another; anything else, negative values
    // included, gives 0.
    if (nSeverity >= 0 && nSeverity <= 3)
        return 4;
    return nSeverity == 4 ? 2 : 0;
}

int CReportCellDisplay::GetRowImage(ReportPlatform nPlatform, int nRowType)
{
    switch (nPlatform) {
    case PLATFORM_SYSLOG:
        return GetRowImageSyslog(nRowType);
    case PLATFORM_SNMP:
    case PLATFORM_OTHER:
        return GetRowImageTrap();
    // The ALL kind's row type is used as the image index unchanged.
    case PLATFORM_ALL:
        return nRowType;
    // Windows, OpenVMS and any unlisted kind use the Windows mapping.
    default:
        return GetRowImageWindows(nRowType);
    }
}

// ---- Highlighting ----------------------------------------------------------------------------------

namespace {

// The profile's names of the highlighting values, for the view that reads them and the settings
// page that writes them.
const QString HIGHLIGHT_OPTION = QStringLiteral("Highlight::Option");
const QString HIGHLIGHT_NEW = QStringLiteral("Highlight::New");
const QString HIGHLIGHT_OLD = QStringLiteral("Highlight::Old");
const QString HIGHLIGHT_NEW_MINUTES = QStringLiteral("Highlight::NewMinutes");
const QString HIGHLIGHT_OLD_MINUTES = QStringLiteral("Highlight::OldMinutes");
const QString HIGHLIGHT_NEW_COLOUR = QStringLiteral("Highlight::NewColour");
const QString HIGHLIGHT_OLD_COLOUR = QStringLiteral("Highlight::OldColour");
const QString HIGHLIGHT_NEW_TEXT = QStringLiteral("Highlight::NewText");
const QString HIGHLIGHT_OLD_TEXT = QStringLiteral("Highlight::OldText");

COLORREF ReadColour(const CClientSettings* pSettings, const QString& strName, COLORREF crDefault)
{
    // Colours are stored as ints and cast back, and crDefault is passed to GetInt as the fallback.
    return COLORREF(pSettings->GetInt(strName, int(crDefault)));
}

} // namespace

HIGHLIGHT_SETTINGS HIGHLIGHT_SETTINGS::Read()
{
    const CClientSettings* pSettings = CClientSettings::GetInstance();
    // Each value passes the struct's own default as its fallback, so an unset profile gives the
    // default settings.
    HIGHLIGHT_SETTINGS settings;
    settings.nOption = pSettings->GetInt(HIGHLIGHT_OPTION, settings.nOption);
    settings.bNew = pSettings->GetBool(HIGHLIGHT_NEW, settings.bNew);
    settings.bOld = pSettings->GetBool(HIGHLIGHT_OLD, settings.bOld);
    settings.nNewMinutes = pSettings->GetInt(HIGHLIGHT_NEW_MINUTES, settings.nNewMinutes);
    settings.nOldMinutes = pSettings->GetInt(HIGHLIGHT_OLD_MINUTES, settings.nOldMinutes);
    settings.crNew = ReadColour(pSettings, HIGHLIGHT_NEW_COLOUR, settings.crNew);
    settings.crOld = ReadColour(pSettings, HIGHLIGHT_OLD_COLOUR, settings.crOld);
    settings.crNewText = ReadColour(pSettings, HIGHLIGHT_NEW_TEXT, settings.crNewText);
    settings.crOldText = ReadColour(pSettings, HIGHLIGHT_OLD_TEXT, settings.crOldText);
    return settings;
}

void HIGHLIGHT_SETTINGS::Write() const
{
    CClientSettings* pSettings = CClientSettings::GetInstance();
    pSettings->SetInt(HIGHLIGHT_OPTION, nOption);
    pSettings->SetBool(HIGHLIGHT_NEW, bNew ? TRUE : FALSE);
    pSettings->SetBool(HIGHLIGHT_OLD, bOld ? TRUE : FALSE);
    pSettings->SetInt(HIGHLIGHT_NEW_MINUTES, nNewMinutes);
    pSettings->SetInt(HIGHLIGHT_OLD_MINUTES, nOldMinutes);
    pSettings->SetInt(HIGHLIGHT_NEW_COLOUR, int(crNew));
    pSettings->SetInt(HIGHLIGHT_OLD_COLOUR, int(crOld));
    pSettings->SetInt(HIGHLIGHT_NEW_TEXT, int(crNewText));
    pSettings->SetInt(HIGHLIGHT_OLD_TEXT, int(crOldText));
}

// When the box is not ticked, both new and old highlighting are off, whatever the settings hold.
CRowHighlighter::CRowHighlighter(const HIGHLIGHT_SETTINGS& settings, bool bBoxTicked, const QDateTime& now,
                                 RowTimeSource rowTime)
    : m_settings(settings), m_bNewOn(settings.bNew && bBoxTicked), m_bOldOn(settings.bOld && bBoxTicked),
      m_now(now), m_rowTime(std::move(rowTime))
{
    // Both limits are fixed once from now; e.g. with 10 and 60 minutes they are now minus 600 and
    // now minus 3600 seconds, so every row is judged against the same moment.
    const qint64 nNow = now.toSecsSinceEpoch();
    m_nNewLimit = nNow - qint64(settings.nNewMinutes) * 60;
    m_nOldLimit = nNow - qint64(settings.nOldMinutes) * 60;
}

ROW_COLOURS CRowHighlighter::BandColours(int nRow)
{
    // Rows are banded in pairs: rows 2 and 3 are banded, rows 0, 1, 4 and 5 are not. E.g. row 3
    // gives 3/2 = 1, which is odd.
    if ((nRow / 2) % 2 == 1)
        return {REPORT_BAND_BACKGROUND, REPORT_BAND_TEXT};
    return {};
}

bool CRowHighlighter::ColoursByAge() const
{
    // Needs option 1, at least one of new and old switched on, and a row-time function that is not
    // empty.
    return m_settings.nOption == 1 && (m_bNewOn || m_bOldOn) && m_rowTime;
}

ROW_COLOURS CRowHighlighter::RowColours(int nRow, DWORD dwKey) const
{
    if (ColoursByAge()) {
        const QDateTime time = m_rowTime(dwKey);
        // A row whose date could not be read carries no valid time and so is never new or old.
        if (time.isValid()) {
            const qint64 nTime = time.toSecsSinceEpoch();
            // New is tested first, so a row inside both limits takes the new colours. E.g. with
            // both on and limits of 10 and 60 minutes, a row 5 minutes old is new, one 30 minutes
            // old is old, and one 2 hours old falls back to banding.
            if (m_bNewOn && nTime > m_nNewLimit)
                return {m_settings.crNew, m_settings.crNewText};
            if (m_bOldOn && nTime > m_nOldLimit)
                return {m_settings.crOld, m_settings.crOldText};
        }
    }
    return BandColours(nRow);
}
