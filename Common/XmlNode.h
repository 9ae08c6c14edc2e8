// One node of an XML tree held in memory: an element's name and attributes, the header lines
// written as comments before it, and the links of the tree. A node owns its first child and its
// next sibling; the children of a node are its first child and that child's chain of next
// siblings. Trees are built by CXmlDocument from a file, or by hand for saving: AddChild once
// on the parent, then AddSibling on the node added last.
//
// Values and comment texts come from files only and are never written; names, attributes,
// header lines and the nesting carry the data. Name comparisons are exact.
#pragma once

#include "Common/Format.h"
#include "Common/StringEx.h"
#include "platform/win32/Win32Types.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <type_traits>

class CXmlNode
{
public:
    CXmlNode() = default;
    // Destroys the whole subtree and every later sibling with theirs.
    ~CXmlNode();
    CXmlNode(const CXmlNode&) = delete;
    CXmlNode& operator=(const CXmlNode&) = delete;

    // A new empty node as the first child (an existing first child becomes its next sibling).
    CXmlNode* AddChild();
    // A new empty node as the next sibling (an existing next sibling follows the new node).
    CXmlNode* AddSibling();

    template <typename... Args>
    void AddLine(CFormatString<std::type_identity_t<Args>...> format, const Args&... args)
    {
        m_astrLines.append(::Format<Args...>(format, args...));
    }
    // Appends the standard header block of the system's XML files: the warning box, the file's
    // name, when, where, by whom and by which program it was made, and, with a source name, the
    // source and line that made it.
    void AddFileHeader(const QString& strFileName, const QString& strSourceName, int nLine);
    // The length of the longest header line; 0 without lines.
    int GetMaxLineLength() const;

    void SetAttribute(const QString& strName, const QString& strValue);
    void SetAttributeNumber(const QString& strName, unsigned nNumber);
    // The value, or an empty text when the attribute is missing.
    QString GetAttribute(const QString& strName) const;
    BOOL HasAttribute(const QString& strName) const;
    // Empties both lists, then the names and values pair by pair; the order carries no meaning.
    void GetAttributes(QStringList& astrNames, QStringList& astrValues) const;

    // The first element with the name, searching from pStart: the node itself, then its later
    // siblings with their subtrees, and only then its own children. Each non-empty condition
    // "name=value" must hold (an empty value matches a missing attribute); a condition without
    // "=", or with "=" first, is ignored. Null when there is none.
    static CXmlNode* FindNode(CXmlNode* pStart, const QString& strName, const QString& strCondition1 = {},
                              const QString& strCondition2 = {}, const QString& strCondition3 = {});
    // For each child of the node with the child name, in order: its attribute (empty when
    // missing). The list is emptied first; a null node gives an empty list. The count.
    static int GetChildValues(const CXmlNode* pNode, const QString& strChild, const QString& strAttribute,
                              QStringList& astrValues);
    // The same as numbers read as the C library's atol reads them, a negative number in its
    // unsigned 32-bit form.
    static int GetChildNumbers(const CXmlNode* pNode, const QString& strChild, const QString& strAttribute,
                               CUIntArray& anValues);
    // The value texts of the children with the name.
    static int GetChildTexts(const CXmlNode* pNode, const QString& strChild, QStringList& astrTexts);
    // For each child with the child name, the attribute of its first child with the grandchild
    // name, or an empty text when it has none.
    static int GetGrandchildValues(const CXmlNode* pNode, const QString& strChild,
                                   const QString& strGrandchild, const QString& strAttribute,
                                   QStringList& astrValues);
    static int GetGrandchildNumbers(const CXmlNode* pNode, const QString& strChild,
                                    const QString& strGrandchild, const QString& strAttribute,
                                    CUIntArray& anValues);
    static int GetGrandchildTexts(const CXmlNode* pNode, const QString& strChild,
                                  const QString& strGrandchild, QStringList& astrTexts);

    QString& GetName() { return m_strName; }
    const QString& GetName() const { return m_strName; }
    QString& GetValue() { return m_strValue; }
    const QString& GetValue() const { return m_strValue; }
    QString& GetComment() { return m_strComment; }
    const QString& GetComment() const { return m_strComment; }
    int& GetDepth() { return m_nDepth; }
    int GetDepth() const { return m_nDepth; }
    QStringList& GetLines() { return m_astrLines; }
    const QStringList& GetLines() const { return m_astrLines; }
    CXmlNode* GetFirstChild() const { return m_pFirstChild; }
    CXmlNode* GetNextSibling() const { return m_pNextSibling; }
    CXmlNode* GetParent() const { return m_pParent; }
    // The node takes ownership of the new link; a node linked before is not destroyed, its
    // owner is the caller again.
    void SetFirstChild(CXmlNode* pNode) { m_pFirstChild = pNode; }
    void SetNextSibling(CXmlNode* pNode) { m_pNextSibling = pNode; }
    void SetParent(CXmlNode* pNode) { m_pParent = pNode; }

private:
    const QString* FindAttribute(const QString& strName) const;

    QString m_strComment;
    QString m_strName;
    QString m_strValue;
    int m_nDepth = 0;
    QStringList m_astrLines;
    CXmlNode* m_pFirstChild = nullptr;
    CXmlNode* m_pNextSibling = nullptr;
    CXmlNode* m_pParent = nullptr;
    // In the order the attributes were first set (for a node read from a file, the file's order).
    QList<QPair<QString, QString>> m_attributes;
};
