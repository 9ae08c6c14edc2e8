// One system-audit results file in memory: its header values, its entries ("items"), the column
// titles of its report table and its input-data lines, with the sort, flag-list and filter
// operations that the report builders use. The file comes from disk (Load) or from a stored
// result, unpacked and split into lines (CSysAuditData, then Parse).
//
// Only lines that begin with "@" count; every line is kept in the raw line list all the same. A
// line is a tag, ":" and a value; tag names are padded with blanks to 13 characters, and a tag
// matches a name when it begins with the padded name. An item line is its fields joined by tabs:
// key, name, description, then pairs of value name and value description.
#pragma once

#include "Common/TextFile.h"
#include "platform/oledate/OleDateTime.h"
#include "platform/win32/Win32Types.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

class CSysAuditResults
{
public:
    // The number of column titles after a parse, and their defaults.
    static constexpr qsizetype FIELD_TITLES = 5;

    // Empty and invalid, as after Reset.
    CSysAuditResults();
    virtual ~CSysAuditResults() = default;
    CSysAuditResults(const CSysAuditResults&) = default;
    CSysAuditResults& operator=(const CSysAuditResults&) = default;

    // The largest results file that is read. Its page is about half its size, and the embedded
    // browser needs some 80 times a page's size to lay it out (1.4 GB for the page of a 32 MB
    // file): larger files are refused before they are read.
    static constexpr qint64 MAX_FILE_BYTES = qint64(32) << 20;

    // Reads every line of the file and parses them: UTF-8 when the file is UTF-8 throughout, else
    // the ANSI code page. Reports nothing: ask IsValid. A file that cannot be read gives empty,
    // invalid results. A file larger than MAX_FILE_BYTES is not read: empty, invalid results and
    // false, so that the caller can say why.
    [[nodiscard]] bool Load(const QString& strPath);
    // Reset, then keeps the lines and reads them.
    void Parse(const QStringList& astrLines);
    // Flags and detail 0, both dates now, texts and lists empty.
    void Reset();

    // Title, category and the five system texts are all there.
    BOOL IsValid() const { return m_bValid; }
    BOOL GetDescrFilter() const { return m_bDescrFilter; }
    const int& GetDetail() const { return m_nDetail; }
    const COleDateTime& GetTimeStart() const { return m_timeStart; }
    const COleDateTime& GetTimeEnd() const { return m_timeEnd; }
    const QString& GetCategory() const { return m_strCategory; }
    const QString& GetDescrFlags() const { return m_strDescrFlags; }
    const QString& GetRemark() const { return m_strRemark; }
    const QString& GetSysAddress() const { return m_strSysAddress; }
    const QString& GetSysHostname() const { return m_strSysHostname; }
    const QString& GetSysName() const { return m_strSysName; }
    const QString& GetSysPlatform() const { return m_strSysPlatform; }
    const QString& GetSysUsername() const { return m_strSysUsername; }
    const QString& GetTitle() const { return m_strTitle; }
    const QStringList& GetItems() const { return m_astrItems; }
    const QStringList& GetFieldTitles() const { return m_astrFieldTitles; }
    const QStringList& GetInputData() const { return m_astrInputData; }
    // Every line as parsed: the text that a stored result keeps. A loaded file keeps its lines as
    // its bytes, so they are decoded here again.
    QStringList GetLines() const { return m_fileLines.IsEmpty() ? m_astrLines : m_fileLines.ToList(); }

    // Column titles 1 (item), 3 (value) and 4 (value description); empty when there are fewer.
    QString GetItemTitle() const { return m_astrFieldTitles.value(1); }
    QString GetValueTitle() const { return m_astrFieldTitles.value(3); }
    QString GetValueDescrTitle() const { return m_astrFieldTitles.value(4); }

    // Sorts the items by name; items of equal name keep their order.
    void SortItems();
    // The distinct value names of all items, sorted case-sensitively, and each one's description
    // (that of the last item that has the name).
    void GetFlags(QStringList& astrNames, QStringList& astrDescriptions) const;
    // Keep the items that match every chosen text, or any of them (Filter).
    void FilterAll(const QStringList& astrChosen, BOOL bByDescription)
    {
        Filter(TRUE, astrChosen, bByDescription);
    }
    void FilterAny(const QStringList& astrChosen, BOOL bByDescription)
    {
        Filter(FALSE, astrChosen, bByDescription);
    }
    // By value names: an item is kept whole when the number of its values named by a chosen
    // text equals the number of chosen texts (match all) or is above 0 (match any). By
    // description: the chosen texts are flags searched in each value's description; the values
    // that match stay, and an item without such a value goes.
    void Filter(BOOL bMatchAll, const QStringList& astrChosen, BOOL bByDescription);
    // The chosen flag names with their descriptions from "@DESCR_FLAGS ": "name (description)",
    // or the name alone, joined by ", ".
    QString DescribeFlags(const QStringList& astrChosen) const;
    // Flag name and description of one "@DESCR_FLAGS " entry (the text holds them separated by
    // ":"): split at its first "=", unless there is none or it comes first.
    static std::pair<QString, QString> SplitFlagEntry(const QString& strEntry);
    // The same title and category (exact).
    BOOL IsSameType(const CSysAuditResults& other) const;

private:
    // Reset, then reads the lines that forEach hands to the function it is given.
    void ParseLines(const std::function<void(const std::function<void(QString&&)>&)>& forEach);

    BOOL m_bDescrFilter = FALSE;
    BOOL m_bValid = FALSE;
    int m_nDetail = 0;
    COleDateTime m_timeEnd;
    COleDateTime m_timeStart;
    QString m_strCategory;
    QString m_strDescrFlags;
    QString m_strRemark;
    QString m_strSysAddress;
    QString m_strSysHostname;
    QString m_strSysName;
    QString m_strSysPlatform;
    QString m_strSysUsername;
    QString m_strTitle;
    QStringList m_astrItems;
    QStringList m_astrFieldTitles;
    // The lines: those given to Parse, or the loaded file's (one of them is empty).
    QStringList m_astrLines;
    CTextFileLines m_fileLines;
    QStringList m_astrInputData;
};
