/*
 * Loads XML from file bytes, a Qt resource or a text into m_loadedBytes or m_strLoadedText, and
 * checks it at once with Parse, which records the outcome in m_error and m_bLoaded. BuildTree
 * parses the same data a second time, now with a CTreeBuilder that hangs the nodes below a fresh
 * root. Save walks the tree with an explicit stack, writing header comments, tags and escaped
 * attributes into one buffer that AtomicWriteFile puts in place, after an optional archive copy.
 * BuildTree gives only an empty root unless a load parsed. Each step appends its progress and
 * errors to m_astrMessages.
 */
#include "Common/XmlDocument.h"

#include "Common/ActivityLog.h"
#include "Common/AnsiCodePage.h"
#include "Common/AppPaths.h"
#include "Common/Format.h"
#include "Common/TextFile.h"
#include "Common/Win32Error.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/SharedFiles.h"
#include "platform/win32/LastError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace {

const QString PROCESSING_INFORMATION = QStringLiteral("Processing Information");
constexpr unsigned MAX_ARCHIVE_COPIES = 99999;

DWORD HResultFromWin32(DWORD nError)
{
    // Keeps the low 16 bits under the Win32 facility: error 2 gives 0x80070002. Zero stays 0, so
    // success still reads as no error.
    return nError == 0 ? 0 : 0x80070000u | (nError & 0xFFFFu);
}

DWORD ParseErrorCode(QXmlStreamReader::Error error)
{
    switch (error) {
    case QXmlStreamReader::NotWellFormedError:
        return XML_E_NOT_WELL_FORMED;
    case QXmlStreamReader::PrematureEndOfDocumentError:
    // Parse raises this custom error itself when no element was read, so an empty text reports a
    // premature end.
    case QXmlStreamReader::CustomError: // raised here for a document without an element
        return XML_E_PREMATURE_END;
    default:
        return XML_E_UNEXPECTED;
    }
}

QByteArray EscapeAttribute(const QString& strValue)
{
    QString strOut;
    strOut.reserve(strValue.size());
    for (const QChar ch : strValue) {
        switch (ch.unicode()) {
        case u'&':
            strOut += QStringLiteral("&amp;");
            break;
        case u'<':
            strOut += QStringLiteral("&lt;");
            break;
        case u'>':
            strOut += QStringLiteral("&gt;");
            break;
        case u'"':
            strOut += QStringLiteral("&quot;");
            break;
        // Kept as references: a reader would turn them into blanks otherwise.
        case u'\t':
            strOut += QStringLiteral("&#9;");
            break;
        case u'\n':
            strOut += QStringLiteral("&#10;");
            break;
        case u'\r':
            strOut += QStringLiteral("&#13;");
            break;
        default:
            strOut += ch;
        }
    }
    return strOut.toUtf8();
}

// A comment may hold no "--"; a blank between the dashes keeps the file readable.
QByteArray CommentText(QString strText)
{
    // One pass is not enough: "---" becomes "- --", which still holds "--", and the second pass
    // gives "- - -".
    while (strText.contains(QStringLiteral("--")))
        strText.replace(QStringLiteral("--"), QStringLiteral("- -"));
    // A final dash would join the closing "-->" into "--->", so it gets a blank after it.
    if (strText.endsWith(u'-'))
        strText += u' ';
    return strText.toUtf8();
}

// Indentation is for people reading the file; it stops growing at this depth, so that the file of
// a very deep tree grows with its number of nodes and not with their square.
constexpr int MAX_INDENT = 64;

QByteArray Indent(int nDepth)
{
    // Depth 70 gives 64 tabs, the same as depth 64.
    return QByteArray(std::min(nDepth, MAX_INDENT), '\t');
}

void WriteHeaderLines(const CXmlNode& node, int nDepth, QByteArray& out)
{
    const int nWidth = node.GetMaxLineLength();
    for (const QString& strLine : node.GetLines()) {
        out += Indent(nDepth);
        // Each line is padded to the width the node reports, with a blank on each side, so the
        // closing markers of one block line up.
        out += "<!--" + CommentText(Format(" %-*.*s ", nWidth, nWidth, strLine)) + "-->\r\n";
    }
}

// The next child from pNode on that is written; nameless nodes are left out with their subtrees.
const CXmlNode* WrittenFrom(const CXmlNode* pNode)
{
    while (pNode && pNode->GetName().isEmpty())
        pNode = pNode->GetNextSibling();
    return pNode;
}

// Writes the element's start tag, or the whole element when it has no child to write; true when
// its children and end tag are still to come.
bool WriteStartTag(const CXmlNode& node, int nDepth, QByteArray& out)
{
    // Attributes are written in the order GetAttributes returns them, names unescaped and values
    // escaped.
    out += Indent(nDepth) + '<' + node.GetName().toUtf8();
    QStringList astrNames;
    QStringList astrValues;
    node.GetAttributes(astrNames, astrValues);
    for (qsizetype i = 0; i < astrNames.size(); ++i)
        out += ' ' + astrNames[i].toUtf8() + "=\"" + EscapeAttribute(astrValues[i]) + '"';
    // Only named children count: an element whose children are all nameless is closed at once as
    // "<name/>".
    if (!WrittenFrom(node.GetFirstChild())) {
        out += "/>\r\n";
        return false;
    }
    out += ">\r\n";
    return true;
}

// Writes the element with everything below it. Without recursion: a tree may be deeper than the
// stack would allow.
void WriteElement(const CXmlNode& root, QByteArray& out)
{
    struct Open
    {
        const CXmlNode* pNode;
        const CXmlNode* pNextChild;
    };
    // Each entry is an element whose start tag is written and whose end tag is still due. An
    // entry's children are indented by the stack size: the root's children by one tab, and its end
    // tag by size minus one.
    std::vector<Open> open;
    if (WriteStartTag(root, 0, out))
        open.push_back({&root, WrittenFrom(root.GetFirstChild())});
    while (!open.empty()) {
        const int nDepth = static_cast<int>(open.size());
        const CXmlNode* pChild = open.back().pNextChild;
        if (!pChild) {
            out += Indent(nDepth - 1) + "</" + open.back().pNode->GetName().toUtf8() + ">\r\n";
            open.pop_back();
            continue;
        }
        // The parent moves on to the next sibling before the child is entered, so after the
        // child's end tag the loop resumes at that sibling.
        open.back().pNextChild = WrittenFrom(pChild->GetNextSibling());
        // Header comments of each child come before its tag; the root's own are written by Save.
        WriteHeaderLines(*pChild, nDepth, out);
        if (WriteStartTag(*pChild, nDepth, out))
            open.push_back({pChild, WrittenFrom(pChild->GetFirstChild())});
    }
}

// Builds the tree of a document while it is read: the last child made on each open level.
class CTreeBuilder
{
public:
    explicit CTreeBuilder(CXmlNode* pRoot) { m_levels.push_back({pRoot, nullptr}); }

    CXmlNode* Add()
    {
        Level& level = m_levels.back();
        auto* pNode = new CXmlNode;
        // A node's depth is always one more than its parent's.
        pNode->GetDepth() = level.pParent->GetDepth() + 1;
        pNode->SetParent(level.pParent);
        if (level.pLast)
            level.pLast->SetNextSibling(pNode);
        else
            level.pParent->SetFirstChild(pNode);
        level.pLast = pNode;
        // Any new node ends the current text run, so text broken by a comment or element starts a
        // new text node.
        m_pOpenText = nullptr;
        return pNode;
    }
    void Open(CXmlNode* pNode) { m_levels.push_back({pNode, nullptr}); }
    void CloseLevel()
    {
        // The first level is the root given to the constructor and is never removed, so an extra
        // end never leaves the builder without a parent.
        if (m_levels.size() > 1)
            m_levels.pop_back();
        m_pOpenText = nullptr;
    }
    // Text that the reader hands over in pieces belongs to one text node; the parent's value
    // is the text of its last text node.
    void AddText(const QString& strText)
    {
        CXmlNode* pParent = m_levels.back().pParent;
        if (!m_pOpenText) {
            Add();
            m_pOpenText = m_levels.back().pLast;
            m_strText.clear();
        }
        m_strText += strText;
        // The parent's value is reset to the whole run each time: for "<a>x<!--c-->y</a>" the
        // comment starts a new run, and a ends with the value "y".
        pParent->GetValue() = m_strText;
    }

private:
    struct Level
    {
        CXmlNode* pParent;
        CXmlNode* pLast;
    };
    std::vector<Level> m_levels;
    CXmlNode* m_pOpenText = nullptr;
    QString m_strText;
};

} // namespace

CXmlDocument::CXmlDocument(BOOL /*bInitialise*/) {}

CXmlDocument::~CXmlDocument()
{
    // The document owns the tree; deleting the root is assumed to free the nodes below it.
    delete m_pRoot;
}

void CXmlDocument::CreateRoot()
{
    delete m_pRoot;
    m_pRoot = new CXmlNode;
}

QString CXmlDocument::ResolveFileName(const QString& strFileName)
{
    if (strFileName.contains(u'/'))
        return strFileName;
    // The user data folder ends with "/", so a resolved name always contains "/", and resolving it
    // again leaves it unchanged.
    return CAppPaths::GetInstance().GetUserDataFolder() + strFileName;
}

BOOL CXmlDocument::Load(const QString& strFileName)
{
    m_strFileName = ResolveFileName(strFileName);
    AddMessage("Loading ..: %s", strFileName);
    // These are cleared before any step can fail, so after a failed load BuildTree builds only an
    // empty root.
    m_bLoaded = false;
    m_bLoadedText = false;
    m_strUrl = m_strFileName;
    m_error = ParseError();
    QFile file;
    if (const DWORD nError = SharedFiles::OpenForReading(m_strFileName, file)) {
        // Line and position stay 0 for a file that could not be opened; the Win32 text is trimmed
        // of its line ending.
        m_error = {HResultFromWin32(nError), 0, 0, m_strUrl, CWin32Error(nError).GetText().trimmed()};
        const BOOL bResult = ReportParseError();
        AddMessage("Loaded ...: %d", bResult);
        return bResult;
    }
    std::optional<QByteArray> bytes = SharedFiles::ReadAtMost(file, CTextFile::MAX_FILE_BYTES);
    if (!bytes) {
        m_error = {HResultFromWin32(ERROR_NOT_ENOUGH_MEMORY), 0, 0, m_strUrl,
                   Format("The file is larger than %d MB.", int(CTextFile::MAX_FILE_BYTES >> 20))};
        const BOOL bResult = ReportParseError();
        AddMessage("Loaded ...: %d", bResult);
        return bResult;
    }
    // Bytes are kept undecoded, so the reader takes the encoding from the document's declaration.
    m_loadedBytes = std::move(*bytes);
    return LoadDocument();
}

BOOL CXmlDocument::LoadResource(unsigned nResource)
{
    QFile resource(Format(":/html/%u", nResource));
    QByteArray bytes = resource.open(QIODevice::ReadOnly) ? resource.readAll() : QByteArray();
    const qsizetype nNul = bytes.indexOf('\0');
    if (nNul >= 0)
        bytes.truncate(nNul);
    QString strText = FromAnsi(bytes);
    const qsizetype nEof = strText.indexOf(QStringLiteral("-#-EOF-#-"));
    // Greater than zero, not zero or more: a marker at the very start cuts nothing.
    if (nEof > 0)
        strText.truncate(nEof);
    strText.remove(QChar(0x0002));
    // This message comes after the resource has been read, so a missing resource yields an empty
    // text and a parse error.
    AddMessage("Loading ..: %u", nResource);
    m_strUrl.clear();
    m_bLoadedText = true;
    m_strLoadedText = strText;
    return LoadDocument();
}

BOOL CXmlDocument::LoadText(const QString& strText)
{
    // A text has no URL, so its parse errors report "<unknown>" as the file name.
    m_strUrl.clear();
    m_bLoadedText = true;
    m_strLoadedText = strText;
    return LoadDocument();
}

BOOL CXmlDocument::LoadTextFile(const QString& strFileName)
{
    const QString strPath = ResolveFileName(strFileName);
    QFile file;
    if (SharedFiles::OpenForReading(strPath, file) != ERROR_SUCCESS)
        return FALSE;
    // The open only checks that the file can be read, so CTextFile reads it afresh.
    file.close();
    QStringList astrLines;
    CTextFile(strPath).ReadAll(astrLines);
    // Joining without separators removes the line breaks, so a text value that spans lines loses
    // them.
    return LoadText(astrLines.join(QString()));
}

BOOL CXmlDocument::LoadDocument()
{
    m_bLoaded = true;
    const bool bParsed = Parse(nullptr);
    // m_bLoaded ends as the parse result, so BuildTree only builds trees from documents that
    // parsed.
    m_bLoaded = bParsed;
    const BOOL bResult = ReportParseError();
    AddMessage("Loaded ...: %d", bResult);
    return bResult;
}

BOOL CXmlDocument::ReportParseError()
{
    if (m_error.nCode == 0)
        return TRUE;
    AddMessage("Error code .....: %08X", m_error.nCode);
    AddMessage("Line position ..: %08X", static_cast<unsigned>(m_error.nPosition));
    AddMessage("Line number ....: %08X", static_cast<unsigned>(m_error.nLine));
    AddMessage("URL ............: %s",
               m_error.strUrl.isEmpty() ? QStringLiteral("<unknown>") : m_error.strUrl);
    AddMessage("Reason .........: %s",
               m_error.strReason.isEmpty() ? QStringLiteral("<unknown>") : m_error.strReason);
    return FALSE;
}

bool CXmlDocument::Parse(CXmlNode* pRoot)
{
    // Given whole to the reader, so that the end of the data is the end of the document.
    const std::unique_ptr<QXmlStreamReader> pReader =
        m_bLoadedText ? std::make_unique<QXmlStreamReader>(m_strLoadedText)
                      : std::make_unique<QXmlStreamReader>(m_loadedBytes);
    QXmlStreamReader& reader = *pReader;
    // Without a root no builder exists, and the loop only checks the document.
    std::optional<CTreeBuilder> builder;
    if (pRoot)
        builder.emplace(pRoot);
    bool bElement = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            // Reported for every document; only a declaration makes a node.
            if (builder && !reader.documentVersion().isEmpty())
                builder->Add()->GetName() = PROCESSING_INFORMATION;
            break;
        case QXmlStreamReader::ProcessingInstruction:
            if (builder)
                builder->Add()->GetName() = PROCESSING_INFORMATION;
            break;
        case QXmlStreamReader::Comment:
            if (builder)
                builder->Add()->GetComment() = reader.text().toString();
            break;
        case QXmlStreamReader::Characters:
            if (!builder || reader.isWhitespace())
                break;
            if (reader.isCDATA())
                builder->Add(); // a node of its own that gives its parent no value
            else
                builder->AddText(reader.text().toString());
            break;
        case QXmlStreamReader::StartElement:
            bElement = true;
            if (builder) {
                CXmlNode* pNode = builder->Add();
                pNode->GetName() = reader.qualifiedName().toString();
                // Namespace declarations become xmlns attributes placed before the element's other
                // attributes, so a save writes them back.
                for (const QXmlStreamNamespaceDeclaration& declaration : reader.namespaceDeclarations()) {
                    const QString strPrefix = declaration.prefix().toString();
                    pNode->SetAttribute(strPrefix.isEmpty() ? QStringLiteral("xmlns")
                                                            : QStringLiteral("xmlns:") + strPrefix,
                                        declaration.namespaceUri().toString());
                }
                for (const QXmlStreamAttribute& attribute : reader.attributes())
                    pNode->SetAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
                builder->Open(pNode);
            }
            break;
        case QXmlStreamReader::EndElement:
            if (builder)
                builder->CloseLevel();
            break;
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            if (builder)
                builder->Add();
            break;
        default:
            break;
        }
    }
    // Reaching the end without any element is still an error, raised here and mapped to the
    // premature-end code.
    if (!reader.hasError() && !bElement)
        reader.raiseError(QStringLiteral("XML document must have a top level element."));
    // Only the checking parse records errors; the building parse of BuildTree leaves m_error as
    // the load set it.
    if (!pRoot) {
        m_error = ParseError();
        if (reader.hasError()) {
            m_error.nCode = ParseErrorCode(reader.error());
            m_error.nLine = reader.lineNumber();
            // The reader counts columns from 0, and one is added so that positions count from 1.
            m_error.nPosition = reader.columnNumber() + 1;
            m_error.strUrl = m_strUrl;
            m_error.strReason = reader.errorString();
        }
    }
    return !reader.hasError();
}

void CXmlDocument::BuildTree()
{
    CreateRoot();
    if (m_bLoaded)
        Parse(m_pRoot);
}

QString CXmlDocument::NextArchiveName(const QString& strPath) const
{
    const qsizetype nSlash = strPath.lastIndexOf(u'/');
    const qsizetype nDot = strPath.lastIndexOf(u'.');
    // The extension's dot must lie in the file's own name, after its first character.
    if (nDot <= nSlash + 1)
        return {};
    const QString strStem = strPath.left(nDot);
    const QString strExtension = strPath.mid(nDot + 1);
    // Numbers 00000 to 99998 are tried, and the lowest free one is taken, so a gap is filled
    // before higher numbers.
    for (unsigned n = 0; n < MAX_ARCHIVE_COPIES; ++n) {
        QString strCandidate = Format("%s_prev_%05u.%s", strStem, n, strExtension);
        const qsizetype nLast = strCandidate.lastIndexOf(u'/');
        // For "/data/list.xml" this gives "/data/Archive/list_prev_00000.xml". A file directly
        // under "/" gets no Archive folder.
        if (m_bArchiveFolder && nLast > 0)
            strCandidate.insert(nLast, QStringLiteral("/Archive"));
        if (!QFileInfo::exists(strCandidate))
            return strCandidate;
    }
    return {};
}

BOOL CXmlDocument::Save(const QString& strFileName, BOOL bArchive)
{
    const QString strTarget = ResolveFileName(strFileName);
    // The whole file is built in memory first, so nothing is written until the text is complete.
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    if (m_pRoot) {
        WriteHeaderLines(*m_pRoot, 0, out);
        // An unnamed root, as a parsed tree has, writes only its header lines and no element.
        if (!m_pRoot->GetName().isEmpty())
            WriteElement(*m_pRoot, out);
    }

    // The copy is made of the very file that is about to be replaced.
    if (bArchive && QFileInfo::exists(strTarget)) {
        const QString strCopy = NextArchiveName(strTarget);
        if (!strCopy.isEmpty()) {
            // The Archive folder is created on demand before the copy.
            QDir().mkpath(QFileInfo(strCopy).absolutePath());
            // The copy is a convenience: the file is saved whether it could be made or not.
            if (!QFile::copy(strTarget, strCopy)) {
                AddMessage("Warning - %s could not be archived to %s", strTarget, strCopy);
                // The warning just added is logged as well as kept in the messages.
                CActivityLog::Log(LOG_WARNING, "%s", m_astrMessages.last());
            }
        }
    }
    if (const DWORD nError = AtomicWriteFile(strTarget, out)) {
        AddMessage("Error saving %s - %s", strTarget, CWin32Error(nError).GetText().trimmed());
        return FALSE;
    }
    return TRUE;
}

BOOL CXmlDocument::SaveStringList(const QString& strFileName, const QString& strTitle,
                                  const QString& strRootName, const QString& strListName,
                                  const QStringList& astrList, BOOL bArchive)
{
    // A separate document is used, so this document's tree and messages are untouched.
    CXmlDocument document(TRUE);
    const QString strPath = ResolveFileName(strFileName);
    document.CreateRoot();
    CXmlNode* pRoot = document.GetRoot();
    pRoot->GetName() = strRootName;
    pRoot->AddFileHeader(strPath, QString(), 0);
    CXmlNode* pList = pRoot->AddChild();
    pList->GetName() = strListName;
    pList->GetLines().append(strTitle);
    CXmlNode* pLast = nullptr;
    for (const QString& strItem : astrList) {
        // The first item becomes the list's child and each later one the previous item's sibling,
        // which keeps the list order.
        pLast = pLast ? pLast->AddSibling() : pList->AddChild();
        pLast->GetName() = QStringLiteral("item");
        pLast->SetAttribute(QStringLiteral("value"), strItem);
    }
    return document.Save(strPath, bArchive);
}

void CXmlDocument::LoadStringList(const QString& strFileName, const QString& strListName,
                                  QStringList& astrList)
{
    astrList.clear();
    CXmlDocument document(TRUE);
    // The load result is not checked: a failed load leaves BuildTree an empty root to search.
    document.Load(ResolveFileName(strFileName));
    document.BuildTree();
    const CXmlNode* pList = CXmlNode::FindNode(document.GetRoot(), strListName);
    CXmlNode::GetChildValues(pList, QStringLiteral("item"), QStringLiteral("value"), astrList);
}
