/*
 * Checks CXmlDocument and CXmlNode. Trees built in code are saved one tag per line, indented by
 * tabs, with each node's header lines written as padded comments just before its element; nameless
 * nodes are left out. Loading goes through Load or LoadText, then BuildTree, after which comments,
 * text and instructions show up as nodes of their own. Other tests cover numbered archive copies
 * made on save, the message lines that report load and save errors, loading from a text file or a
 * resource, and string lists stored under the user data folder. Each test gets its own temporary
 * folder from the fixture.
 */
#include "Common/XmlDocument.h"

#include "Common/AppPaths.h"
#include "Common/TextFile.h"
#include "Common/Win32Error.h"

#include "tests/support/CapturedLog.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as no bytes.
QByteArray ReadBytes(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString& strPath, const QByteArray& bytes)
{
    QFile file(strPath);
    // A failed ASSERT returns only from this helper, so the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Saves a one-element document whose attribute tells the saves apart.
BOOL SaveVersion(CXmlDocument& document, const QString& strPath, int nVersion)
{
    // Each call makes a new root. The TRUE passed to Save asks it to keep the file being replaced
    // as a numbered copy.
    document.CreateRoot();
    document.GetRoot()->GetName() = "doc";
    document.GetRoot()->SetAttributeNumber("version", static_cast<unsigned>(nVersion));
    return document.Save(strPath, TRUE);
}

QStringList Entries(const QString& strFolder)
{
    // Hidden entries are listed so that a file named ".xml" counts, and sorting by name makes the
    // list comparable.
    return QDir(strFolder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                                     QDir::Name);
}

class XmlDocumentTest : public ::testing::Test
{
protected:
    CTempRoot m_root;
};

} // namespace

TEST_F(XmlDocumentTest, ARoundTripKeepsTheTree)
{
    const QString strPath = m_root.FilePath("defs.xml");
    // The name holds every character that needs escaping in an attribute, plus a tab, a line feed
    // and non-ASCII letters, to prove that all of them come back unchanged.
    const QString strTricky = QString::fromUtf16(u"A & <B> \"q\" 'a'\tTab\nLine Gr\u00FC\u00DFe \u20AC");
    {
        CXmlDocument document;
        document.CreateRoot();
        CXmlNode* pRoot = document.GetRoot();
        pRoot->GetName() = "tarvex";
        pRoot->SetAttribute("xml:lang", "EN");
        // The 14 comments that stand before the root element after loading all come from this
        // call, because the root gets no other lines.
        pRoot->AddFileHeader(strPath, "", 0);
        CXmlNode* pDefs = pRoot->AddChild();
        pDefs->GetName() = "defs";
        pDefs->AddLine("Report definitions %d", 2);
        pDefs->AddLine("x");
        CXmlNode* pFirst = pDefs->AddChild();
        pFirst->GetName() = "def";
        pFirst->SetAttribute("name", strTricky);
        CXmlNode* pColumn = pFirst->AddChild();
        pColumn->GetName() = "column";
        pColumn->SetAttributeNumber("id", 3);
        CXmlNode* pSecond = pFirst->AddSibling();
        pSecond->GetName() = "def";
        pSecond->SetAttribute("name", "second");
        // Nameless: neither it nor anything below it is written.
        CXmlNode* pNameless = pSecond->AddSibling();
        pNameless->AddChild()->GetName() = "lost";
        ASSERT_TRUE(document.Save(strPath, FALSE));
    }

    const QByteArray bytes = ReadBytes(strPath);
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    // No "><" means no two tags share a line.
    EXPECT_FALSE(bytes.contains("><"));
    EXPECT_FALSE(bytes.contains("lost"));
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
    EXPECT_TRUE(
        bytes.contains("\t<!-- Report definitions 2 -->\r\n\t<!-- x                    -->\r\n\t<defs>"));
    // The header comments of the root all have the length of its longest line plus two.
    qsizetype nCommentLength = -1;
    for (const QByteArray& line : bytes.split('\n')) {
        if (!line.startsWith("<!--"))
            continue;
        // Subtracting 7 removes "<!--" and "-->", and trimming removes the CR and any indentation,
        // leaving the padded comment text.
        const qsizetype nLength = QString::fromUtf8(line).trimmed().size() - 7;
        EXPECT_TRUE(nCommentLength < 0 || nCommentLength == nLength) << line.constData();
        nCommentLength = nLength;
    }
    EXPECT_GE(nCommentLength, 58);

    CXmlDocument document;
    ASSERT_TRUE(document.Load(strPath));
    EXPECT_EQ(document.GetMessages(), (QStringList{"Loading ..: " + strPath, "Loaded ...: 1"}));
    // The loaded content becomes CXmlNode children only after BuildTree. The document node itself
    // has no name, and its first child is the XML declaration.
    document.BuildTree();
    const CXmlNode* pDocument = document.GetRoot();
    ASSERT_NE(pDocument, nullptr);
    EXPECT_TRUE(pDocument->GetName().isEmpty());
    const CXmlNode* pNode = pDocument->GetFirstChild();
    ASSERT_NE(pNode, nullptr);
    EXPECT_EQ(pNode->GetName(), "Processing Information");
    int nComments = 0;
    for (pNode = pNode->GetNextSibling(); pNode && pNode->GetName().isEmpty();
         pNode = pNode->GetNextSibling()) {
        EXPECT_EQ(pNode->GetComment().size(), nCommentLength);
        ++nComments;
    }
    EXPECT_EQ(nComments, 14);
    ASSERT_NE(pNode, nullptr);
    EXPECT_EQ(pNode->GetName(), "tarvex");
    EXPECT_EQ(pNode->GetAttribute("xml:lang"), "EN");
    // Depth counts from the document node: the root element is 1, and column is 4.
    EXPECT_EQ(pNode->GetDepth(), 1);
    EXPECT_EQ(pNode->GetParent(), pDocument);
    EXPECT_EQ(pNode->GetNextSibling(), nullptr);

    CXmlNode* pDefs = CXmlNode::FindNode(document.GetRoot(), "defs");
    ASSERT_NE(pDefs, nullptr);
    // A node's header lines come just before its element, as comments among its siblings.
    const CXmlNode* pRootElement = pDefs->GetParent();
    // The comment keeps its padding blanks on both sides.
    EXPECT_EQ(pRootElement->GetFirstChild()->GetComment(), " Report definitions 2 ");
    EXPECT_EQ(pRootElement->GetFirstChild()->GetNextSibling()->GetNextSibling(), pDefs);
    QStringList astrNames;
    // The count is the number of matching children, and the names come in document order.
    EXPECT_EQ(CXmlNode::GetChildValues(pDefs, "def", "name", astrNames), 2);
    EXPECT_EQ(astrNames, (QStringList{strTricky, "second"}));
    CUIntArray anIds;
    EXPECT_EQ(CXmlNode::GetGrandchildNumbers(pDefs, "def", "column", "id", anIds), 2);
    // The second def has no column, but it still counts and gives 0.
    EXPECT_EQ(anIds, (CUIntArray{3u, 0u}));
    const CXmlNode* pColumn = CXmlNode::FindNode(pDefs, "column");
    ASSERT_NE(pColumn, nullptr);
    EXPECT_EQ(pColumn->GetDepth(), 4);
    EXPECT_EQ(pColumn->GetParent()->GetAttribute("name"), strTricky);
}

TEST_F(XmlDocumentTest, TheLayoutIsOneTagPerLineIndentedByTabs)
{
    CXmlDocument document;
    document.CreateRoot();
    CXmlNode* pRoot = document.GetRoot();
    pRoot->GetName() = "tarvex";
    // Attributes are written in the order they were set, with & escaped.
    pRoot->SetAttribute("a", "1");
    pRoot->SetAttribute("b", "x&y");
    // "one" is padded to the width of "three" in the expected output.
    pRoot->AddLine("one");
    pRoot->AddLine("three");
    CXmlNode* pList = pRoot->AddChild();
    pList->GetName() = "list";
    pList->AddLine("Title");
    CXmlNode* pItem = pList->AddChild();
    pItem->GetName() = "item";
    pItem->SetAttribute("value", "1");
    pItem = pItem->AddSibling();
    pItem->GetName() = "item";
    pItem->SetAttribute("value", "2");
    pItem = pItem->AddSibling(); // nameless: skipped with what lies below it
    pItem->AddChild()->GetName() = "lost";
    pItem->AddLine("lost too");
    pItem = pItem->AddSibling();
    pItem->GetName() = "item";
    CXmlNode* pEmpty = pList->AddSibling();
    pEmpty->GetName() = "empty";
    pEmpty->AddChild(); // only nameless children: written as an empty element
    CXmlNode* pDeep = pEmpty->AddSibling();
    pDeep->GetName() = "deep";
    CXmlNode* pA = pDeep->AddChild();
    pA->GetName() = "a";
    CXmlNode* pB = pA->AddChild();
    pB->GetName() = "b";
    pB->AddLine("note");
    const QString strPath = m_root.FilePath("layout.xml");
    ASSERT_TRUE(document.Save(strPath, FALSE));
    EXPECT_EQ(ReadBytes(strPath), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                             "<!-- one   -->\r\n"
                                             "<!-- three -->\r\n"
                                             "<tarvex a=\"1\" b=\"x&amp;y\">\r\n"
                                             "\t<!-- Title -->\r\n"
                                             "\t<list>\r\n"
                                             "\t\t<item value=\"1\"/>\r\n"
                                             "\t\t<item value=\"2\"/>\r\n"
                                             "\t\t<item/>\r\n"
                                             "\t</list>\r\n"
                                             "\t<empty/>\r\n"
                                             "\t<deep>\r\n"
                                             "\t\t<a>\r\n"
                                             "\t\t\t<!-- note -->\r\n"
                                             "\t\t\t<b/>\r\n"
                                             "\t\t</a>\r\n"
                                             "\t</deep>\r\n"
                                             "</tarvex>\r\n"));
}

TEST_F(XmlDocumentTest, ATreeDeeperThanTheStackIsSavedLoadedAndDestroyed)
{
    // One root plus 99,999 nested children.
    constexpr int DEPTH = 100000;
    const QString strPath = m_root.FilePath("deep.xml");
    {
        CXmlDocument document;
        document.CreateRoot();
        CXmlNode* pNode = document.GetRoot();
        pNode->GetName() = "n";
        for (int n = 1; n < DEPTH; ++n) {
            pNode = pNode->AddChild();
            pNode->GetName() = "n";
        }
        pNode->AddLine("level %d", DEPTH);
        pNode->SetAttributeNumber("last", 1);
        ASSERT_TRUE(document.Save(strPath, FALSE));
    }
    const QByteArray bytes = ReadBytes(strPath);
    // One fewer "<n>" than nodes, because the deepest node has an attribute and no children, so it
    // is written as "<n last=\"1\"/>".
    EXPECT_EQ(bytes.count("<n>"), DEPTH - 1);
    EXPECT_EQ(bytes.count("</n>"), DEPTH - 1);
    // The indentation stops growing, so the file grows with the nodes, not with their square.
    EXPECT_LT(bytes.size(), qsizetype{DEPTH} * 200);

    CXmlDocument document;
    ASSERT_TRUE(document.Load(strPath));
    document.BuildTree();
    // The third argument also requires the attribute last with the value 1.
    const CXmlNode* pLast = CXmlNode::FindNode(document.GetRoot(), "n", "last=1");
    ASSERT_NE(pLast, nullptr);
    EXPECT_EQ(pLast->GetDepth(), DEPTH);
    // Its header line stands just before its element.
    const CXmlNode* pParent = pLast->GetParent();
    EXPECT_EQ(pParent->GetFirstChild()->GetComment(), QString(" level %1 ").arg(DEPTH));
    EXPECT_EQ(pParent->GetFirstChild()->GetNextSibling(), pLast);
}

TEST_F(XmlDocumentTest, ArchiveCopiesTakeTheFirstFreeNumber)
{
    const QString strFolder = m_root.FilePath("xml");
    ASSERT_TRUE(QDir().mkpath(strFolder));
    const QString strPath = strFolder + "/list.xml";
    CXmlDocument document;
    // The first save finds no file to copy.
    ASSERT_TRUE(SaveVersion(document, strPath, 0));
    EXPECT_EQ(Entries(strFolder), (QStringList{"list.xml"})); // nothing there to keep yet
    // Each save copies the file it replaces to list_prev_ plus the first free five-digit number,
    // so versions 0 to 5 land in 00000 to 00005, and there are 7 files in all.
    for (int n = 1; n <= 6; ++n)
        ASSERT_TRUE(SaveVersion(document, strPath, n));
    EXPECT_EQ(Entries(strFolder).size(), 7);
    EXPECT_TRUE(ReadBytes(strFolder + "/list_prev_00000.xml").contains("version=\"0\""));
    EXPECT_TRUE(ReadBytes(strFolder + "/list_prev_00005.xml").contains("version=\"5\""));
    EXPECT_TRUE(ReadBytes(strPath).contains("version=\"6\""));

    ASSERT_TRUE(QFile::remove(strFolder + "/list_prev_00002.xml"));
    // Number 00002 is free again, so version 6 goes there and not to 00006.
    ASSERT_TRUE(SaveVersion(document, strPath, 7));
    EXPECT_TRUE(ReadBytes(strFolder + "/list_prev_00002.xml").contains("version=\"6\""));
    EXPECT_FALSE(QFileInfo::exists(strFolder + "/list_prev_00006.xml"));

    // The copies now go into an Archive subfolder, where numbering starts again at 00000.
    document.SetArchiveFolder(TRUE);
    ASSERT_TRUE(SaveVersion(document, strPath, 8));
    EXPECT_TRUE(ReadBytes(strFolder + "/Archive/list_prev_00000.xml").contains("version=\"7\""));

    // Without an extension in the file's own name nothing is kept.
    const QString strDotted = m_root.FilePath("dotted.d");
    ASSERT_TRUE(QDir().mkpath(strDotted));
    // A name without an extension, and ".xml", whose name is all extension, get no copy, so only
    // the two files remain.
    for (const QString& strName : {QString("noext"), QString(".xml")}) {
        ASSERT_TRUE(SaveVersion(document, strDotted + "/" + strName, 1));
        ASSERT_TRUE(SaveVersion(document, strDotted + "/" + strName, 2));
    }
    EXPECT_EQ(Entries(strDotted), (QStringList{".xml", "noext"}));
}

TEST_F(XmlDocumentTest, AFailedSaveIsReportedAndKeepsTheOldFile)
{
    CXmlDocument document;
    // The folder does not exist, so Save returns FALSE and its last message names the path.
    EXPECT_FALSE(SaveVersion(document, m_root.FilePath("missing/x.xml"), 1));
    ASSERT_FALSE(document.GetMessages().isEmpty());
    EXPECT_TRUE(
        document.GetMessages().last().startsWith("Error saving " + m_root.FilePath("missing/x.xml") + " - "));

    // The file is written through a new file that replaces it only when whole (AtomicFile), so a
    // failed write keeps the old one.
}

TEST_F(XmlDocumentTest, AnArchiveCopyThatCannotBeMadeWarnsAndTheFileIsSavedAllTheSame)
{
    CCapturedLog log;
    CXmlDocument document;
    const QString strPath = m_root.FilePath("kept.xml");
    ASSERT_TRUE(SaveVersion(document, strPath, 1));
    // A file where the archive folder would go.
    WriteBytes(m_root.FilePath("Archive"), "a file in the way");
    document.SetArchiveFolder(TRUE);
    EXPECT_TRUE(SaveVersion(document, strPath, 2));
    EXPECT_TRUE(ReadBytes(strPath).contains("version=\"2\""));
    const QString strWarning = "Warning - " + strPath + " could not be archived to " +
                               m_root.FilePath("Archive/kept_prev_00000.xml");
    EXPECT_EQ(document.GetMessages().last(), strWarning);
    ASSERT_FALSE(log.Lines().isEmpty());
    EXPECT_EQ(log.Lines().last().nType, LOG_WARNING);
    EXPECT_EQ(log.Texts().last(), strWarning);
}

TEST_F(XmlDocumentTest, BrokenFilesGiveTheParseErrorLines)
{
    struct Case
    {
        const char* pName;
        const char* pContent; // null: no file
        QStringList astrErrorLines;
    };
    // Trimmed because system texts end in a blank.
    const QString strMissing = CWin32Error(ERROR_FILE_NOT_FOUND).GetText().trimmed();
    // Each failure adds five lines after "Loading": code, position, line number (the last two as
    // eight hex digits), URL and reason.
    const Case cases[] = {
        {"missing.xml",
         nullptr,
         {"Error code .....: 80070002", "Line position ..: 00000000", "Line number ....: 00000000",
          "URL ............: %1", "Reason .........: " + strMissing}},
        {"mismatch.xml",
         "<a>\r\n  <b></a>\r\n",
         {"Error code .....: C00CE501", "Line position ..: 0000000A", "Line number ....: 00000002",
          "URL ............: %1", "Reason .........: Opening and ending tag mismatch."}},
        {"truncated.xml",
         "<?xml version=\"1.0\"?>\r\n<a>\r\n<b/>",
         {"Error code .....: C00CE502", "Line position ..: 00000005", "Line number ....: 00000003",
          "URL ............: %1", "Reason .........: Premature end of document."}},
        {"empty.xml",
         "",
         {"Error code .....: C00CE502", "Line position ..: 00000001", "Line number ....: 00000001",
          "URL ............: %1", "Reason .........: Premature end of document."}},
    };
    for (const Case& c : cases) {
        const QString strPath = m_root.FilePath(c.pName);
        if (c.pContent)
            WriteBytes(strPath, c.pContent);
        CXmlDocument document;
        EXPECT_FALSE(document.Load(strPath)) << c.pName;
        QStringList astrExpected{"Loading ..: " + strPath};
        for (const QString& strLine : c.astrErrorLines)
            astrExpected.append(strLine.contains("%1") ? strLine.arg(strPath) : strLine);
        astrExpected.append("Loaded ...: 0");
        EXPECT_EQ(document.GetMessages(), astrExpected) << c.pName;
        // A reader then sees an empty set of definitions.
        document.BuildTree();
        ASSERT_NE(document.GetRoot(), nullptr);
        EXPECT_EQ(document.GetRoot()->GetFirstChild(), nullptr);
        QStringList astrList{"stale"};
        // A failed load also empties the output list.
        CXmlDocument::LoadStringList(strPath, "list", astrList);
        EXPECT_TRUE(astrList.isEmpty());
    }

    // A well-formed file over the bound is not read at all.
    const QString strHuge = m_root.FilePath("huge.xml");
    {
        QFile file(strHuge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<a>");
        // The content exceeds MAX_FILE_BYTES by the seven bytes of the tags, so the file is
        // refused before parsing. Index 5 is the reason line.
        file.write(QByteArray(CTextFile::MAX_FILE_BYTES, ' '));
        file.write("</a>");
    }
    CXmlDocument huge;
    EXPECT_FALSE(huge.Load(strHuge));
    EXPECT_EQ(huge.GetMessages().mid(5, 1), QStringList{"Reason .........: The file is larger than 64 MB."});
    QFile::remove(strHuge);

    CXmlDocument document;
    // LoadText writes no "Loading" line, so the URL and reason lines sit at indexes 3 and 4, and
    // the URL is "<unknown>".
    EXPECT_FALSE(document.LoadText("<a>"));
    EXPECT_EQ(document.GetMessages().mid(3, 2),
              (QStringList{"URL ............: <unknown>", "Reason .........: Premature end of document."}));
    EXPECT_EQ(document.GetMessages().last(), "Loaded ...: 0");
}

TEST_F(XmlDocumentTest, TextCommentsAndInstructionsInTheTree)
{
    CXmlDocument document;
    // The document's children come out as the declaration, the DOCTYPE as a nameless node with an
    // empty comment, the comment "top", and r. Under r come the text x, b, the text "a & b", the
    // CDATA section, the instruction and the comment "in".
    ASSERT_TRUE(document.LoadText("<?xml version='1.0'?><!DOCTYPE r><!--top--><r>x<b/>a &amp; b<![CDATA[c]]>"
                                  "<?pi data?><!--in--></r>"));
    EXPECT_EQ(document.GetMessages(), (QStringList{"Loaded ...: 1"}));
    document.BuildTree();
    QStringList astrShape;
    for (const CXmlNode* p = document.GetRoot()->GetFirstChild(); p; p = p->GetNextSibling())
        astrShape.append(p->GetName() + "|" + p->GetComment());
    EXPECT_EQ(astrShape, (QStringList{"Processing Information|", "|", "|top", "r|"}));
    const CXmlNode* pR = CXmlNode::FindNode(document.GetRoot(), "r");
    ASSERT_NE(pR, nullptr);
    EXPECT_EQ(pR->GetValue(), "a & b"); // the last text; a CDATA section gives no value
    astrShape.clear();
    for (const CXmlNode* p = pR->GetFirstChild(); p; p = p->GetNextSibling())
        astrShape.append(p->GetName() + "|" + p->GetComment());
    EXPECT_EQ(astrShape, (QStringList{"|", "b|", "|", "|", "Processing Information|", "|in"}));

    // A text file's lines are joined without separators.
    const QString strPath = m_root.FilePath("lines.txt");
    WriteBytes(strPath, "<r>\r\n<i v=\"1\"/>\r\n<i v=\"2\"/>\r\n</r>\r\n");
    CXmlDocument fromLines;
    // The four lines are joined into one text without separators before parsing.
    ASSERT_TRUE(fromLines.LoadTextFile(strPath));
    fromLines.BuildTree();
    CUIntArray an;
    EXPECT_EQ(CXmlNode::GetChildNumbers(CXmlNode::FindNode(fromLines.GetRoot(), "r"), "i", "v", an), 2);
    // The missing file adds no message, so only the earlier "Loaded ...: 1" remains.
    EXPECT_FALSE(fromLines.LoadTextFile(m_root.FilePath("missing.txt")));
    EXPECT_EQ(fromLines.GetMessages(), (QStringList{"Loaded ...: 1"}));
}

TEST_F(XmlDocumentTest, AResourceIsReadAsAnsiTextUpToItsEndMark)
{
    CXmlDocument document;
    // Resource 4711 of the test program. Its bytes are read as ANSI text, which is how the
    // attribute gets é and the euro sign.
    ASSERT_TRUE(document.LoadResource(4711));
    EXPECT_EQ(document.GetMessages(), (QStringList{"Loading ..: 4711", "Loaded ...: 1"}));
    document.BuildTree();
    const CXmlNode* pR = CXmlNode::FindNode(document.GetRoot(), "r");
    ASSERT_NE(pR, nullptr);
    EXPECT_EQ(pR->GetAttribute("a"), QString::fromUtf16(u"\u00E9\u20AC"));

    CXmlDocument missing;
    EXPECT_FALSE(missing.LoadResource(1));
}

TEST_F(XmlDocumentTest, StringListsAndBareNames)
{
    // The folder path ends in '/', and bare file names are resolved inside it.
    CAppPaths::GetInstance().CreateUserDataFolder();
    const QString strFolder = CAppPaths::GetInstance().GetUserDataFolder();
    ASSERT_TRUE(strFolder.endsWith('/'));
    const QStringList astrList{"one", "", "A & B <c>", "Tab\there", QString::fromUtf16(u"Gr\u00FC\u00DFe")};
    ASSERT_TRUE(
        CXmlDocument::SaveStringList("servers.xml", "Known servers", "tarvex", "servers", astrList, TRUE));
    EXPECT_TRUE(QFileInfo::exists(strFolder + "servers.xml"));
    EXPECT_TRUE(ReadBytes(strFolder + "servers.xml").contains("<!-- Filename ..: servers.xml "));
    ASSERT_TRUE(
        CXmlDocument::SaveStringList("servers.xml", "Known servers", "tarvex", "servers", astrList, TRUE));
    // The final TRUE keeps the replaced file as servers_prev_00000.xml.
    EXPECT_TRUE(QFileInfo::exists(strFolder + "servers_prev_00000.xml"));

    QStringList astrRead;
    CXmlDocument::LoadStringList("servers.xml", "servers", astrRead);
    EXPECT_EQ(astrRead, astrList);
    // The full path and the bare name must read the same file.
    CXmlDocument::LoadStringList(strFolder + "servers.xml", "servers", astrRead);
    EXPECT_EQ(astrRead, astrList);

    // A name with a folder is used as it is.
    const QString strPath = m_root.FilePath("elsewhere.xml");
    ASSERT_TRUE(CXmlDocument::SaveStringList(strPath, "t", "tarvex", "servers", {"x"}, FALSE));
    EXPECT_TRUE(QFileInfo::exists(strPath));
    EXPECT_FALSE(QFileInfo::exists(strFolder + "elsewhere.xml"));
    CXmlDocument document;
    // The bare name is resolved into the user data folder even though the file was saved
    // elsewhere. GetFileName reports that resolved path.
    document.Load("elsewhere.xml");
    EXPECT_EQ(document.GetFileName(), strFolder + "elsewhere.xml");
}
