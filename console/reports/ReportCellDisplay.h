// What the report list shows of a cached record, decided without a widget: the text of a cell by
// its column code, the image of a row by its row type, and the colours that the age of a row's
// record gives it. The view asks for these only when the list shows a cell.
#pragma once

#include "console/records/ColumnCodes.h"
#include "console/records/LogRecords.h"
#include "console/reports/ReportPlatform.h"
#include "platform/win32/Win32Types.h"

#include <QDateTime>
#include <QString>

#include <functional>

using COLORREF = DWORD;

// The colour value that means "the list's own colour" (the plain rows between the bands).
inline constexpr COLORREF REPORT_DEFAULT_COLOUR = 0xFFFFFFFF;
// Every second pair of rows: light grey with black text.
inline constexpr COLORREF REPORT_BAND_BACKGROUND = 0xEFEFEF;
inline constexpr COLORREF REPORT_BAND_TEXT = 0x000000;

// The highlighting values of the profile, read anew at every colouring, with the defaults that
// hold while nothing is stored. The collector-service sheet's highlighting page writes them.
struct HIGHLIGHT_SETTINGS
{
    // 1: colour rows by age; any other value: bands only.
    int nOption = 1;
    BOOL bNew = FALSE;
    BOOL bOld = FALSE;
    int nNewMinutes = 5;
    int nOldMinutes = 30;
    // Red in the low byte.
    COLORREF crNew = 0x00FF00;
    COLORREF crOld = 0x00FFFF;
    COLORREF crNewText = 0x000000;
    COLORREF crOldText = 0x000000;

    static HIGHLIGHT_SETTINGS Read();
    void Write() const;

    bool operator==(const HIGHLIGHT_SETTINGS&) const = default;
};

struct ROW_COLOURS
{
    COLORREF crBackground = REPORT_DEFAULT_COLOUR;
    COLORREF crText = REPORT_DEFAULT_COLOUR;

    bool IsDefault() const { return crBackground == REPORT_DEFAULT_COLOUR; }
    bool operator==(const ROW_COLOURS&) const = default;
};

class CReportCellDisplay
{
public:
    // The cell text of a column code: strText as the list shows it (bSortFormat: keys and
    // date-times in the forms that order as text), strFullText the unshortened text of a "Text"
    // column and otherwise the same as strText. A code of another kind gives two empty texts.
    static void GetCellText(const CLogRecordWindows& record, ColumnCode nCode, BOOL bSortFormat,
                            QString& strText, QString& strFullText);
    static void GetCellText(const CLogRecordSyslog& record, ColumnCode nCode, BOOL bSortFormat,
                            QString& strText, QString& strFullText);
    static void GetCellText(const CLogRecordSNMP& record, ColumnCode nCode, BOOL bSortFormat,
                            QString& strText, QString& strFullText);
    static void GetCellText(const CLogRecordOpenVMS& record, ColumnCode nCode, BOOL bSortFormat,
                            QString& strText, QString& strFullText);
    static void GetCellText(const CLogRecordALL& record, ColumnCode nCode, BOOL bSortFormat, QString& strText,
                            QString& strFullText);
    // The Other records have no column texts of their own; they are made here.
    static void GetCellText(const CLogRecordOther& record, ColumnCode nCode, BOOL bSortFormat,
                            QString& strText, QString& strFullText);

    // Row images (pairs of the image list: 0 information, 2 warning, 4 error, 6 audit success,
    // 8 audit failure, 10 trap and other). Windows and OpenVMS rows by event type, Syslog rows by
    // severity; SNMP and Other rows always show the trap image.
    static int GetRowImageWindows(int nEventType);
    static int GetRowImageSyslog(int nSeverity);
    static int GetRowImageTrap() { return 10; }
    // The image of a row of a kind from its row type (the event type of Windows rows, the severity
    // of Syslog rows, 0 for SNMP, OpenVMS and Other rows, the image itself for All Data rows).
    static int GetRowImage(ReportPlatform nPlatform, int nRowType);
};

// One colouring of the report list: the settings and the state of the highlight box, fixed at the
// moment of the colouring together with "now", and where the rows' times come from. A row's colours
// are asked for when the list shows it.
class CRowHighlighter
{
public:
    // The time of the row under a key; an invalid one for a row without a time.
    using RowTimeSource = std::function<QDateTime(DWORD)>;

    CRowHighlighter() = default;
    CRowHighlighter(const HIGHLIGHT_SETTINGS& settings, bool bBoxTicked, const QDateTime& now,
                    RowTimeSource rowTime);

    // The colours of list row nRow, whose prime key is dwKey. A row without a time, or with a time
    // that is no valid date (a row whose date could not be read), never takes an age colour.
    ROW_COLOURS RowColours(int nRow, DWORD dwKey) const;
    static ROW_COLOURS BandColours(int nRow);
    // Some row may take an age colour; else every row has its band colours, which depend on
    // nothing but the row's place.
    bool ColoursByAge() const;

    const HIGHLIGHT_SETTINGS& GetSettings() const { return m_settings; }
    const QDateTime& GetNow() const { return m_now; }

private:
    HIGHLIGHT_SETTINGS m_settings;
    bool m_bNewOn = false;
    bool m_bOldOn = false;
    qint64 m_nNewLimit = 0;
    qint64 m_nOldLimit = 0;
    QDateTime m_now;
    RowTimeSource m_rowTime;
};
