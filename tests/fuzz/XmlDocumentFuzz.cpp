// XML documents: a file read and its tree built as the programs read their XML files, and the
// same bytes as a text, as resources are read. The tree must hang together: every node's
// parent is the node it lies below, one level deeper.
#include "Common/XmlDocument.h"
#include "Common/XmlNode.h"
#include "tests/fuzz/FuzzSupport.h"

#include <utility>
#include <vector>

namespace {

void CheckTree(CXmlDocument& document)
{
    document.BuildTree();
    CXmlNode* pRoot = document.GetRoot();
    Fuzz::Check(pRoot != nullptr, "a built tree has a root");
    // Without recursion: a document may nest deeper than the stack would take.
    std::vector<const CXmlNode*> pending{pRoot};
    while (!pending.empty()) {
        const CXmlNode* pNode = pending.back();
        pending.pop_back();
        for (const CXmlNode* pChild = pNode->GetFirstChild(); pChild; pChild = pChild->GetNextSibling()) {
            Fuzz::Check(pChild->GetParent() == pNode, "a child's parent is the node above it");
            Fuzz::Check(pChild->GetDepth() == pNode->GetDepth() + 1, "a child lies one level deeper");
            pending.push_back(pChild);
        }
    }
    // What the readers of the system's XML files ask of a tree.
    const CXmlNode* pItem = CXmlNode::FindNode(pRoot, QStringLiteral("item"), QStringLiteral("value="));
    QStringList astrValues;
    CXmlNode::GetChildValues(pItem ? pItem->GetParent() : pRoot, QStringLiteral("item"),
                             QStringLiteral("value"), astrValues);
    CUIntArray anNumbers;
    CXmlNode::GetGrandchildNumbers(pRoot->GetFirstChild(), QStringLiteral("list"), QStringLiteral("item"),
                                   QStringLiteral("value"), anNumbers);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::UseTemporaryRoot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    {
        CXmlDocument document;
        const BOOL bLoaded = document.Load(Fuzz::WriteInput(QStringLiteral("input.xml"), pData, nSize));
        Fuzz::Check(document.GetMessages().size() == (bLoaded ? 2 : 7), "a load reports its result lines");
        CheckTree(document);
    }
    {
        CXmlDocument document;
        document.LoadText(QString::fromUtf8(Fuzz::Bytes(pData, nSize)));
        CheckTree(document);
    }
    return 0;
}
