/*
 * Tests the XML node tree with gtest. An anonymous helper builds runs of sibling nodes through
 * AddChild and AddSibling. Each test then checks one area: the search order and attribute
 * conditions of the static FindNode, the static collectors of child and grandchild values, texts
 * and numbers, attribute storage, and the block of comment lines that AddFileHeader writes. Nodes
 * live on the stack as roots, and found nodes are compared by pointer against the ones the helper
 * returned.
 */
#include "Common/XmlNode.h"

#include "Common/AppPaths.h"
#include "platform/hosts/HostModel.h"

#include "tests/support/FakeClock.h"
#include "tests/support/LocaleScope.h"
#include "tests/support/QtPrinters.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// A chain of children named as given, below the parent; returns them in order.
std::vector<CXmlNode*> AddChildren(CXmlNode& parent, const QStringList& astrNames)
{
    // Collects the created nodes so callers can pick one by index, for example top[2] for the
    // third name.
    std::vector<CXmlNode*> nodes;
    for (const QString& strName : astrNames) {
        // Only the first name becomes parent's child; each later one is a sibling of the node
        // before it, so {"a", "b", "c"} gives a, b and c side by side under parent, in that order.
        CXmlNode* pNode = nodes.empty() ? parent.AddChild() : nodes.back()->AddSibling();
        // GetName returns a writable reference, so assigning to it renames the node in place.
        pNode->GetName() = strName;
        nodes.push_back(pNode);
    }
    return nodes;
}

} // namespace

TEST(XmlNode, FindNodeSearchesLaterSiblingsBeforeChildren)
{
    CXmlNode root;
    root.GetName() = "root";
    const auto top = AddChildren(root, {"a", "b", "c"});
    // "hit" below a, and below b's later sibling c: c's subtree comes first.
    AddChildren(*top[0], {"hit"})[0]->SetAttribute("from", "a");
    AddChildren(*top[2], {"x", "hit"})[1]->SetAttribute("from", "c");
    AddChildren(*top[1], {"hit"})[0]->SetAttribute("from", "b");

    // The search starts at a itself, yet the expected match is the one under c, not a's own child
    // or b's.
    CXmlNode* pFound = CXmlNode::FindNode(top[0], "hit");
    ASSERT_NE(pFound, nullptr);
    EXPECT_EQ(pFound->GetAttribute("from"), "c");
    // From the root, the condition "from=a" skips the other two "hit" nodes and picks a's child.
    EXPECT_EQ(CXmlNode::FindNode(&root, "hit", "from=a")->GetAttribute("from"), "a");
    // The result is the very node created above, not a copy.
    EXPECT_EQ(CXmlNode::FindNode(&root, "b"), top[1]);
    EXPECT_EQ(CXmlNode::FindNode(nullptr, "b"), nullptr);
    EXPECT_EQ(CXmlNode::FindNode(&root, "missing"), nullptr);
}

TEST(XmlNode, FindNodeConditions)
{
    CXmlNode root;
    root.GetName() = "r";
    // items[0] ends up with kind=x and n=1; items[1] has n=2 and no kind attribute.
    const auto items = AddChildren(root, {"item", "item"});
    items[0]->SetAttribute("kind", "x");
    items[0]->SetAttribute("n", "1");
    items[1]->SetAttribute("n", "2");
    struct Case
    {
        const char* p1;
        const char* p2;
        const char* p3;
        int nExpected; // index into items, -1 for none
    };
    // With several conditions all must hold: for {"n=1", "kind=x", "n=2"}, items[0] fails n=2 and
    // items[1] fails n=1, so nothing is found.
    const Case cases[] = {
        {"n=2", "", "", 1},
        {"kind=", "", "", 1},   // an empty value matches a missing attribute
        {"kind", "n=2", "", 1}, // no "=": ignored
        {"=x", "n=1", "", 0},   // "=" first: ignored
        {"n=1", "kind=x", "n=2", -1},
        {"n=1=x", "", "", -1}, // split at the first "="
        {"", "", "", 0},
    };
    for (const Case& c : cases) {
        // The start node is itself a candidate: with no conditions the result is items[0].
        CXmlNode* pFound = CXmlNode::FindNode(items[0], "item", c.p1, c.p2, c.p3);
        EXPECT_EQ(pFound, c.nExpected < 0 ? nullptr : items[static_cast<size_t>(c.nExpected)])
            << c.p1 << " " << c.p2 << " " << c.p3;
    }
}

TEST(XmlNode, ChildAndGrandchildLists)
{
    CXmlNode list;
    // The "other" child sits between the "v" children, so each collector below should report four
    // values and skip it.
    const auto children = AddChildren(list, {"v", "other", "v", "v", "v"});
    const char* const values[] = {"12", "99", "-1", "abc", " +7x"};
    for (size_t i = 0; i < children.size(); ++i)
        children[i]->SetAttribute("n", values[i]);
    children[3]->SetAttribute("n", "abc");
    children[4]->GetValue() = "text";
    AddChildren(*children[0], {"g", "g"})[1]->SetAttribute("a", "second");
    AddChildren(*children[2], {"x", "g"})[1]->SetAttribute("a", "found");

    QStringList astr{"stale"};
    // The list is replaced, not appended to: "stale" is gone from the result.
    EXPECT_EQ(CXmlNode::GetChildValues(&list, "v", "n", astr), 4);
    EXPECT_EQ(astr, (QStringList{"12", "-1", "abc", " +7x"}));
    CUIntArray an;
    EXPECT_EQ(CXmlNode::GetChildNumbers(&list, "v", "n", an), 4);
    // Traced per value: "-1" becomes 4294967295, "abc" becomes 0, and " +7x" becomes 7 despite the
    // leading space, the sign and the trailing letter.
    EXPECT_EQ(an, (CUIntArray{12u, 4294967295u, 0u, 7u}));
    // A missing attribute still counts its child and yields an empty string for it.
    EXPECT_EQ(CXmlNode::GetChildValues(&list, "v", "missing", astr), 4);
    EXPECT_EQ(astr, (QStringList{"", "", "", ""}));
    // A null parent returns 0 and also empties the list.
    EXPECT_EQ(CXmlNode::GetChildValues(nullptr, "v", "n", astr), 0);
    EXPECT_TRUE(astr.isEmpty());
    EXPECT_EQ(CXmlNode::GetChildNumbers(nullptr, "v", "n", an), 0);
    EXPECT_EQ(CXmlNode::GetChildTexts(&list, "v", astr), 4);
    EXPECT_EQ(astr, (QStringList{"", "", "", "text"}));

    // The first grandchild of the name counts, also when it lacks the attribute.
    EXPECT_EQ(CXmlNode::GetGrandchildValues(&list, "v", "g", "a", astr), 4);
    // v0's first "g" lacks "a", so its entry is empty although its second "g" has one; v2's "g"
    // follows an "x" and still counts; v3 and v4 have no "g".
    EXPECT_EQ(astr, (QStringList{"", "found", "", ""}));
    EXPECT_EQ(CXmlNode::GetGrandchildNumbers(&list, "v", "g", "a", an), 4);
    // "found" is not a number, and empty values give 0 as well.
    EXPECT_EQ(an, (CUIntArray{0u, 0u, 0u, 0u}));
}

TEST(XmlNode, AttributesAreSetOncePerName)
{
    CXmlNode node;
    node.SetAttribute("a", "1");
    node.SetAttributeNumber("b", 4294967295u);
    // Setting "a" again overwrites its value instead of adding a second entry.
    node.SetAttribute("a", "2");
    EXPECT_EQ(node.GetAttribute("a"), "2");
    EXPECT_EQ(node.GetAttribute("b"), "4294967295");
    EXPECT_TRUE(node.HasAttribute("b"));
    // Attribute names are matched case-sensitively.
    EXPECT_FALSE(node.HasAttribute("B"));
    QStringList astrNames{"x"};
    QStringList astrValues;
    node.GetAttributes(astrNames, astrValues);
    // The names list is replaced (the "x" is gone), and names come in the order they were first
    // set.
    EXPECT_EQ(astrNames, (QStringList{"a", "b"}));
    EXPECT_EQ(astrValues, (QStringList{"2", "4294967295"}));
}

TEST(XmlNode, FileHeaderBlock)
{
    // The locale and the fake clock make the header's time lines repeatable.
    CLocaleScope locale("en_US");
    CFakeClock clock(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC).toLocalTime());
    CXmlNode root;
    // Only the file name of the path is written (see the Filename line).
    root.AddFileHeader("/data/Tarvex AG/reports.xml", "ReportDefs.cpp", 42);
    const QStringList& astr = root.GetLines();
    ASSERT_EQ(astr.size(), 16);
    EXPECT_EQ(astr[0], " ");
    EXPECT_EQ(astr[1], "===================== WARNING ==========================");
    EXPECT_EQ(astr[5], "========================================================");
    EXPECT_EQ(astr[7], "Filename ..: reports.xml");
    EXPECT_TRUE(astr[8].startsWith("Created ...: ")) << astr[8].toStdString();
    // The hexadecimal value depends only on the fake clock set above.
    EXPECT_EQ(astr[9], "Systime ...: (69A7BDBF)"); // 2026-03-04 05:06:07 UTC
    EXPECT_EQ(astr[10], "Computer ..: " + Hosts::LocalComputerName());
    EXPECT_EQ(astr[11], "Username ..: " + Hosts::CurrentUserName());
    EXPECT_EQ(astr[12], "Program ...: " + QFileInfo(CAppPaths::GetInstance().GetProgramPath()).fileName());
    EXPECT_EQ(astr[14], "ReportDefs.cpp line 42");
    EXPECT_EQ(astr[15], " ");
    // The longest line is at least as wide as the separator rows.
    EXPECT_GE(root.GetMaxLineLength(), 56);

    CXmlNode plain;
    plain.AddFileHeader("bare.xml", "", 0);
    EXPECT_EQ(plain.GetLines().size(), 14);
    EXPECT_EQ(plain.GetLines()[7], "Filename ..: bare.xml");
    // A node without lines reports a maximum length of 0.
    EXPECT_EQ(CXmlNode().GetMaxLineLength(), 0);
}
