/*
 * Parses an audit result text, lines of "@TAG: value", into header fields and a list of items.
 * Each item is one tab-joined line: key, name and description, then value names and value
 * descriptions in pairs from field 3. Load and Parse both call ParseLines, which first clears
 * everything through Reset. Each of them keeps its source only afterwards. SortItems, GetFlags,
 * Filter and DescribeFlags then work on those items.
 */
#include "console/sysaudit/SysAuditResults.h"

#include "Common/Clock.h"
#include "Common/Format.h"
#include "Common/StringEx.h"
#include "Common/TextFile.h"

#include <QFileInfo>
#include <QMap>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Used for any of the first column titles that @FIELD_TITLES leaves empty or does not give.
const char16_t* const DEFAULT_FIELD_TITLES[CSysAuditResults::FIELD_TITLES] = {
    u"Key", u"Item", u"Description", u"Value", u"Description",
};

struct TAG
{
    // The match is by prefix of the text before the colon, so the blanks count. "@SYS_NAME    :"
    // matches, but "@SYS_NAME:" matches no tag.
    QStringView strName; // padded with blanks to 13 characters
    std::function<void(const QString&)> take;
};

// A field of an entry: tabs are the item line's separators.
QString EntryField(const QString& strValue)
{
    QString str = strValue;
    // A tab inside a value would shift every later field of the item.
    return str.replace(u'\t', u' ');
}

} // namespace

// Splits at the first "=": "A=b=c" gives "A" and "b=c". Without "=", or with "=" first as in "=x",
// the whole text is the name and the description is empty.
std::pair<QString, QString> CSysAuditResults::SplitFlagEntry(const QString& strEntry)
{
    const qsizetype nEqual = strEntry.indexOf(u'=');
    if (nEqual <= 0)
        return {strEntry, QString()};
    return {strEntry.left(nEqual), strEntry.mid(nEqual + 1)};
}

CSysAuditResults::CSysAuditResults()
{
    Reset();
}

bool CSysAuditResults::Load(const QString& strPath)
{
    // Too large a file is refused before any reading and leaves the reset state. Any other file
    // returns true, valid or not; m_bValid tells which.
    if (QFileInfo(strPath).size() > MAX_FILE_BYTES) {
        Reset();
        return false;
    }
    // The file stays in its bytes: as one QString per line it would take four times its size.
    CTextFileLines lines;
    CTextFile(strPath, MAX_FILE_BYTES).ReadKept(lines, CTextFile::UTF8_OR_ANSI);
    ParseLines([&lines](const auto& take) { lines.ForEach(take); });
    // Kept only after parsing, because ParseLines starts with Reset, which clears m_fileLines.
    m_fileLines = std::move(lines);
    return true;
}

void CSysAuditResults::Reset()
{
    m_bDescrFilter = FALSE;
    m_bValid = FALSE;
    m_nDetail = 0;
    // Both times start at the current time, so a missing time tag leaves them at "now".
    m_timeStart = m_timeEnd = COleDateTime(CClock::Get().Now());
    for (QString* pText :
         {&m_strCategory, &m_strDescrFlags, &m_strRemark, &m_strSysAddress, &m_strSysHostname, &m_strSysName,
          &m_strSysPlatform, &m_strSysUsername, &m_strTitle})
        pText->clear();
    m_astrItems.clear();
    m_astrFieldTitles.clear();
    m_astrLines.clear();
    m_fileLines = CTextFileLines();
    m_astrInputData.clear();
}

void CSysAuditResults::Parse(const QStringList& astrLines)
{
    ParseLines([&astrLines](const auto& take) {
        for (QString strLine : astrLines)
            take(std::move(strLine));
    });
    // Assigned after parsing for the same reason: Reset clears m_astrLines.
    m_astrLines = astrLines;
}

// Resets the object, then feeds every line from forEach through the tag tables. Header tags are
// tried before entry tags, and @EOR closes an item. Afterwards the field titles are completed and
// validity is set.
void CSysAuditResults::ParseLines(const std::function<void(const std::function<void(QString&&)>&)>& forEach)
{
    Reset();

    const auto text = [](QString& strMember) {
        return [&strMember](const QString& strValue) { strMember = strValue; };
    };
    const auto date = [](COleDateTime& member) {
        return [&member](const QString& strValue) {
            COleDateTime parsed;
            // The result of the parse is stored as it stands, including its status when the text
            // is not a date.
            parsed.ParseDateTime(strValue);
            member = parsed;
        };
    };
    // The first that matches takes the line.
    const TAG HEADER_TAGS[] = {
        {u"@DESCR_FILTER",
         [this](const QString& strValue) {
             const QString str = strValue.toLower();
             // Ignores case, so "YES" and "True" also turn the filter on; any other text turns it
             // off.
             m_bDescrFilter = str == u"1" || str == u"yes" || str == u"true";
         }},
        {u"@CATEGORY    ", text(m_strCategory)},
        {u"@DETAIL      ", [this](const QString& strValue) { m_nDetail = CStringEx::ToInt32(strValue); }},
        {u"@DESCR_FLAGS ", text(m_strDescrFlags)},
        {u"@REMARK      ", text(m_strRemark)},
        {u"@SYS_ADDRESS ", text(m_strSysAddress)},
        {u"@SYS_HOSTNAME", text(m_strSysHostname)},
        {u"@SYS_NAME    ", text(m_strSysName)},
        {u"@SYS_PLATFORM", text(m_strSysPlatform)},
        {u"@SYS_USERNAME", text(m_strSysUsername)},
        {u"@TIME_END    ", date(m_timeEnd)},
        {u"@TIME_START  ", date(m_timeStart)},
        {u"@TITLE       ", text(m_strTitle)},
    };

    // The entry being built.
    QString strKey;
    QString strName;
    QString strDescription;
    QString strValues;
    // Value names and value descriptions go into one list in the order they arrive. Later code
    // reads them in pairs from field 3, so they must alternate name, description.
    const auto addValue = [&strValues](const QString& strValue) {
        if (!strValues.isEmpty())
            strValues += u'\t';
        strValues += EntryField(strValue);
    };
    const TAG ENTRY_TAGS[] = {
        {u"@INPUT_DATA  ", [this](const QString& strValue) { m_astrInputData.append(strValue); }},
        {u"@FIELD_TITLES", [this](const QString& strValue) { m_astrFieldTitles = strValue.split(u':'); }},
        {u"@ITEM_KEY    ", [&strKey](const QString& strValue) { strKey = EntryField(strValue); }},
        {u"@ITEM_NAME   ", [&strName](const QString& strValue) { strName = EntryField(strValue); }},
        {u"@ITEM_DESCR  ",
         [&strDescription](const QString& strValue) { strDescription = EntryField(strValue); }},
        {u"@VALUE_NAME  ", addValue},
        {u"@VALUE_DESCR ", addValue},
        {u"@EOR         ",
         [&](const QString&) {
             // An item with no values has just three fields.
             QString strItem = strValues.isEmpty()
                                   ? Format("%s\t%s\t%s", strKey, strName, strDescription)
                                   : Format("%s\t%s\t%s\t%s", strKey, strName, strDescription, strValues);
             // Grown piece by piece, an item would keep a third more room than its text needs.
             strItem.squeeze();
             m_astrItems.append(std::move(strItem));
             // Cleared so the next item starts empty. Values after the last @EOR never become an
             // item.
             strKey.clear();
             strName.clear();
             strDescription.clear();
             strValues.clear();
         }},
    };

    forEach([&](QString&& strLine) {
        // Lines without a leading "@" are ignored.
        if (!strLine.startsWith(u'@'))
            return;
        QStringView strTag = strLine;
        QString strValue;
        // With no colon, or a colon first, the whole line is the tag and the value is empty.
        // "@TITLE       :  Disk" gives the tag "@TITLE       " and the value "Disk".
        const qsizetype nColon = strLine.indexOf(u':');
        if (nColon > 0) {
            strTag = QStringView(strLine).left(nColon);
            qsizetype nStart = nColon + 1;
            while (nStart < strLine.size() && strLine[nStart].isSpace())
                ++nStart;
            strValue = strLine.mid(nStart);
        }
        bool bTaken = false;
        for (const TAG& tag : HEADER_TAGS) {
            if (strTag.startsWith(tag.strName)) {
                tag.take(strValue);
                bTaken = true;
                break;
            }
        }
        if (bTaken)
            return;
        for (const TAG& tag : ENTRY_TAGS) {
            if (strTag.startsWith(tag.strName)) {
                tag.take(strValue);
                break;
            }
        }
    });

    // Padded with empty titles, or cut, to exactly FIELD_TITLES.
    m_astrFieldTitles.resize(FIELD_TITLES);
    for (qsizetype i = 0; i < FIELD_TITLES; ++i) {
        if (m_astrFieldTitles[i].isEmpty())
            m_astrFieldTitles[i] = QString::fromUtf16(DEFAULT_FIELD_TITLES[i]);
    }
    // Seven header texts must be present. Remark, flag descriptions and detail are not needed.
    m_bValid = !m_strTitle.isEmpty() && !m_strCategory.isEmpty() && !m_strSysAddress.isEmpty() &&
               !m_strSysHostname.isEmpty() && !m_strSysName.isEmpty() && !m_strSysPlatform.isEmpty() &&
               !m_strSysUsername.isEmpty();
}

void CSysAuditResults::SortItems()
{
    // The key is the name, "_" and the position in ten digits, compared by UTF-16 code units:
    // equal names keep their order, and the "_" takes part in the comparison.
    std::vector<std::pair<QString, qsizetype>> keys;
    keys.reserve(size_t(m_astrItems.size()));
    for (qsizetype i = 0; i < m_astrItems.size(); ++i) {
        // Items with fewer than three fields sort under an empty name.
        const QStringList astrFields = m_astrItems[i].split(u'\t');
        const QString strName = astrFields.size() >= 3 ? astrFields[1] : QString();
        // For example, "Disk" at position 12 gives "Disk_0000000012". Since "_" is above "2",
        // "Disk2" sorts before "Disk".
        keys.emplace_back(Format("%s_%10.10u", strName, static_cast<unsigned>(i)), i);
    }
    std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList astrSorted;
    astrSorted.reserve(m_astrItems.size());
    for (const auto& key : keys)
        astrSorted.append(m_astrItems[key.second]);
    m_astrItems = std::move(astrSorted);
}

// Returns the value names of all items, sorted, with their descriptions at the same positions. A
// name seen again takes the description it last had.
void CSysAuditResults::GetFlags(QStringList& astrNames, QStringList& astrDescriptions) const
{
    // QMap orders its keys by UTF-16 code units, case-sensitively.
    QMap<QString, QString> flags;
    for (const QString& strItem : m_astrItems) {
        const QStringList astrFields = strItem.split(u'\t');
        for (qsizetype i = 3; i + 1 < astrFields.size(); i += 2)
            flags.insert(astrFields[i], astrFields[i + 1]);
    }
    astrNames = flags.keys();
    astrDescriptions = flags.values();
}

// Keeps the items that match the chosen texts, by all of them or any of them. By name, an item is
// kept whole when its value names contain the chosen texts. By description, each value pair is
// kept whose description contains the chosen texts as substrings, and the item keeps only those
// pairs.
void CSysAuditResults::Filter(BOOL bMatchAll, const QStringList& astrChosen, BOOL bByDescription)
{
    // Matching all counts distinct texts: a value name that repeats in an item, or a text chosen
    // twice, must not stand in for another chosen text.
    QStringList astrDistinct = astrChosen;
    astrDistinct.removeDuplicates();
    const qsizetype nChosen = astrDistinct.size();
    // With no choice, matching all takes everything (0 == 0) and matching any takes nothing.
    const auto matches = [&](qsizetype nCount) { return bMatchAll ? nCount == nChosen : nCount > 0; };
    QStringList astrKept;
    for (const QString& strItem : m_astrItems) {
        const QStringList astrFields = strItem.split(u'\t');
        if (!bByDescription) {
            qsizetype nCount = 0;
            for (const QString& strChosen : astrDistinct) {
                for (qsizetype i = 3; i + 1 < astrFields.size(); i += 2) {
                    if (astrFields[i] == strChosen) {
                        ++nCount;
                        break;
                    }
                }
            }
            if (matches(nCount))
                astrKept.append(strItem);
            continue;
        }
        // The key, name and description lead the rebuilt item.
        QStringList astrLine = astrFields.size() >= 3 ? astrFields.mid(0, 3) : QStringList();
        bool bPairKept = false;
        for (qsizetype i = 3; i + 1 < astrFields.size(); i += 2) {
            qsizetype nCount = 0;
            for (const QString& strChosen : astrDistinct) {
                if (astrFields[i + 1].contains(strChosen))
                    ++nCount;
            }
            if (matches(nCount)) {
                astrLine << astrFields[i] << astrFields[i + 1];
                bPairKept = true;
            }
        }
        if (bPairKept)
            astrKept.append(astrLine.join(u'\t'));
        else if (bMatchAll && nChosen == 0)
            astrKept.append(strItem); // an empty choice keeps every entry, one without values too
    }
    m_astrItems = std::move(astrKept);
}

QString CSysAuditResults::DescribeFlags(const QStringList& astrChosen) const
{
    // m_strDescrFlags is a ":"-separated list of "name=description" entries.
    const QStringList astrEntries = m_strDescrFlags.split(u':');
    QStringList astrTexts;
    // The chosen order is kept. With "A=Admin:B" and the choice B, A, the result is "B, A
    // (Admin)".
    for (const QString& strChosen : astrChosen) {
        for (const QString& strEntry : astrEntries) {
            const auto [strName, strDescription] = SplitFlagEntry(strEntry);
            if (strName != strChosen)
                continue;
            astrTexts.append(strDescription.isEmpty() ? strName : Format("%s (%s)", strName, strDescription));
        }
    }
    return astrTexts.join(QStringLiteral(", "));
}

// The computer does not count, so results of different computers with the same title and category
// compare as the same type.
BOOL CSysAuditResults::IsSameType(const CSysAuditResults& other) const
{
    return m_strTitle == other.m_strTitle && m_strCategory == other.m_strCategory;
}
