/*
 * Turns report definitions into display texts and keeps the list of definitions that a report run
 * reads. The list owns each definition through a unique pointer and stores copies, so a caller's
 * object is never shared with it. Save writes the whole list as one XML tree: a "systemauditdefns"
 * node with one "defn" child per definition, whose fields are attributes. Load first empties the
 * list, then reads each attribute as one column across all "defn" children and rebuilds the
 * definitions by index.
 */
#include "console/sysaudit/SysAuditReportDefns.h"

#include "Common/XmlDocument.h"
#include "Common/XmlNode.h"

#include <array>

namespace {

const QString DEFN = QStringLiteral("defn");

// Maps a stored number to its text by position, so an out-of-range number such as 4 or -1 gives an
// empty text instead of reading past the list.
QString PickText(int nValue, std::initializer_list<const char*> apszTexts)
{
    if (nValue < 0 || nValue >= static_cast<int>(apszTexts.size()))
        return {};
    return QString::fromLatin1(apszTexts.begin()[nValue]);
}

// A list attribute: "a,b" gives two texts, an empty text none; empty pieces are kept.
QStringList SplitList(const QString& str)
{
    return str.isEmpty() ? QStringList() : str.split(u',');
}

} // namespace

// Assigning a default-constructed object clears every field, the deletion mark included; only the
// enable flag is then set again.
void CSysAuditReportDefn::Reset()
{
    *this = CSysAuditReportDefn();
    m_bEnable = 1;
}

QString CSysAuditReportDefn::GetDetailText() const
{
    // m_nDetail 2 gives "Full 1", and with a description "x" the result is "Full 1: x". An
    // out-of-range detail with a description gives ": x".
    QString str = PickText(m_nDetail, {"Brief 1", "Brief 2", "Full 1", "Full 2"});
    if (!m_strDetailDesc.isEmpty())
        str += QStringLiteral(": ") + m_strDetailDesc;
    return str;
}

QString CSysAuditReportDefn::GetEntriesText() const
{
    return PickText(m_nEntries, {"All", "Changed only (Brief)", "Changed only (Full)"});
}

QString CSysAuditReportDefn::GetFilterText() const
{
    return PickText(m_nFilter, {"None", "All", "Any"});
}

QString CSysAuditReportDefn::GetReportsText() const
{
    static const std::array<std::pair<int, const char*>, 4> REPORTS = {{
        {REPORT_STANDARD, "Standard"},
        {REPORT_WEEK, "Week"},
        {REPORT_MONTH, "Month"},
        {REPORT_YEAR, "Year"},
    }};
    QStringList astr;
    // The table is in bit order, so m_nReports 5 (Standard and Month bits) gives "Standard, Month"
    // whatever order the bits were set in.
    for (const auto& [nBit, pszName] : REPORTS) {
        if (m_nReports & nBit)
            astr.append(QString::fromLatin1(pszName));
    }
    return astr.join(QStringLiteral(", "));
}

void CSysAuditReportDefns::Add(const CSysAuditReportDefn& defn)
{
    m_apDefns.push_back(std::make_unique<CSysAuditReportDefn>(defn));
}

void CSysAuditReportDefns::SetAt(int nIndex, const CSysAuditReportDefn& defn)
{
    // at() throws std::out_of_range for a bad index. The old definition is freed here, so a
    // pointer from GetAt for this index no longer points to a live object.
    m_apDefns.at(nIndex) = std::make_unique<CSysAuditReportDefn>(defn);
}

void CSysAuditReportDefns::RemoveMarked()
{
    // Removes in place and keeps the order of the definitions that stay.
    std::erase_if(m_apDefns, [](const auto& pDefn) { return pDefn->m_bDelete != 0; });
}

BOOL CSysAuditReportDefns::Save(const QString& strFileName, QString* pstrError) const
{
    CXmlDocument document(TRUE);
    document.CreateRoot();
    CXmlNode* pRoot = document.GetRoot();
    pRoot->GetName() = QStringLiteral("tarvex");
    pRoot->SetAttribute(QStringLiteral("xml:lang"), QStringLiteral("EN"));
    pRoot->AddFileHeader(CXmlDocument::ResolveFileName(strFileName), QString(), 0);
    CXmlNode* pList = pRoot->AddChild();
    pList->GetName() = QStringLiteral("systemauditdefns");
    pList->AddLine("Adding %d entries", GetCount());
    CXmlNode* pLast = nullptr;
    for (const auto& pDefn : m_apDefns) {
        // The first definition becomes the list node's child and each later one a sibling of the
        // one before, so the file keeps the list order.
        pLast = pLast ? pLast->AddSibling() : pList->AddChild();
        pLast->GetName() = DEFN;
        pLast->SetAttributeNumber(QStringLiteral("Enable"), pDefn->m_bEnable);
        pLast->SetAttributeNumber(QStringLiteral("FilterIsFlags"), pDefn->m_bFilterIsFlags);
        pLast->SetAttribute(QStringLiteral("Category"), pDefn->m_strCategory);
        pLast->SetAttribute(QStringLiteral("Comment"), pDefn->m_strComment);
        pLast->SetAttribute(QStringLiteral("Computers"), pDefn->m_astrComputers.join(u','));
        pLast->SetAttributeNumber(QStringLiteral("Detail"), pDefn->m_nDetail);
        pLast->SetAttribute(QStringLiteral("DetailDesc"), pDefn->m_strDetailDesc);
        pLast->SetAttributeNumber(QStringLiteral("Entries"), pDefn->m_nEntries);
        pLast->SetAttributeNumber(QStringLiteral("Filter"), pDefn->m_nFilter);
        pLast->SetAttribute(QStringLiteral("FilterDesc"), pDefn->m_strFilterDesc);
        pLast->SetAttribute(QStringLiteral("Filters"), pDefn->m_astrFilters.join(u','));
        pLast->SetAttribute(QStringLiteral("Platform"), pDefn->m_strPlatform);
        // The deletion mark is written under "Param"; Load reads no "Param", so loaded definitions
        // are never marked.
        pLast->SetAttributeNumber(QStringLiteral("Param"), pDefn->m_bDelete);
        pLast->SetAttributeNumber(QStringLiteral("Reports"), pDefn->m_nReports);
        pLast->SetAttribute(QStringLiteral("Title"), pDefn->m_strTitle);
    }
    if (document.Save(strFileName, TRUE))
        return TRUE;
    if (pstrError)
        *pstrError = document.GetMessages().isEmpty() ? QString() : document.GetMessages().last();
    return FALSE;
}

void CSysAuditReportDefns::Load(const QString& strFileName)
{
    // Emptied before reading, so a file without a "systemauditdefns" node leaves the list empty.
    RemoveAll();
    CXmlDocument document(TRUE);
    document.Load(strFileName);
    document.BuildTree();
    const CXmlNode* pList = CXmlNode::FindNode(document.GetRoot(), QStringLiteral("systemauditdefns"));
    if (!pList)
        return;
    // Each attribute is gathered as one list across every "defn" child, and the loop below pairs
    // the lists by index.
    const auto texts = [pList](const char* pszAttribute) {
        QStringList astr;
        CXmlNode::GetChildValues(pList, DEFN, QString::fromLatin1(pszAttribute), astr);
        return astr;
    };
    const auto numbers = [pList](const char* pszAttribute) {
        CUIntArray an;
        CXmlNode::GetChildNumbers(pList, DEFN, QString::fromLatin1(pszAttribute), an);
        return an;
    };
    const QStringList astrCategory = texts("Category");
    const QStringList astrComment = texts("Comment");
    const QStringList astrComputers = texts("Computers");
    const QStringList astrDetailDesc = texts("DetailDesc");
    const QStringList astrFilterDesc = texts("FilterDesc");
    const QStringList astrFilters = texts("Filters");
    const QStringList astrPlatform = texts("Platform");
    const QStringList astrTitle = texts("Title");
    const CUIntArray anDetail = numbers("Detail");
    const CUIntArray anEnable = numbers("Enable");
    const CUIntArray anEntries = numbers("Entries");
    const CUIntArray anFilter = numbers("Filter");
    const CUIntArray anFilterIsFlags = numbers("FilterIsFlags");
    const CUIntArray anReports = numbers("Reports");
    // The number of "Title" values decides how many definitions are made. A shorter column gives 0
    // or an empty text through value(i).
    for (qsizetype i = 0; i < astrTitle.size(); ++i) {
        CSysAuditReportDefn defn;
        defn.m_bEnable = static_cast<int>(anEnable.value(i));
        defn.m_bFilterIsFlags = static_cast<int>(anFilterIsFlags.value(i));
        defn.m_nDetail = static_cast<int>(anDetail.value(i));
        defn.m_nEntries = static_cast<int>(anEntries.value(i));
        defn.m_nFilter = static_cast<int>(anFilter.value(i));
        defn.m_nReports = static_cast<int>(anReports.value(i));
        defn.m_strCategory = astrCategory.value(i);
        defn.m_strComment = astrComment.value(i);
        defn.m_strDetailDesc = astrDetailDesc.value(i);
        defn.m_strFilterDesc = astrFilterDesc.value(i);
        defn.m_strPlatform = astrPlatform.value(i);
        defn.m_strTitle = astrTitle.value(i);
        // The comma-joined lists from Save are split back. An empty attribute gives no computers,
        // which means every computer of the platform.
        defn.m_astrComputers = SplitList(astrComputers.value(i));
        defn.m_astrFilters = SplitList(astrFilters.value(i));
        Add(defn);
    }
}
