// XML files bound to a CXmlNode tree. Reading parses a file (or text) and builds the tree from
// it; writing puts a tree into the one layout that every XML file of the system has:
//
//     <?xml version="1.0" encoding="UTF-8"?>
//     <!-- one comment per header line of the root, padded to the longest line -->
//     <root attributes...>
//         <!-- the child's header lines -->
//         <child attributes.../>
//     </root>
//
// one tag per line, lines ended by CR LF, UTF-8. A nameless node is not written, nor anything
// below it. Saving can first keep the previous file as a numbered copy "<name>_prev_NNNNN.<ext>"
// beside it, or in its subfolder "Archive".
//
// A tree read from a file has a nameless root for the document with these children: a node
// named "Processing Information" for the XML declaration (and for each processing
// instruction), a nameless node per comment (its text in the comment), and the node of the root
// element, whose children are the nodes of the comments, texts and elements inside it. An
// element's text becomes its value; white space between tags is dropped.
//
// File names: a name without "/" is a bare name and lies in the user data folder
// (CAppPaths::GetUserDataFolder(), which ends with "/"); a name with "/" is used as it is.
//
// Loading and parsing append lines to the document's messages. A file or text that cannot be
// read or parsed adds its parse-error lines: the error code, the line position and number (in
// hexadecimal, both counted from 1), the file's name (or "<unknown>" for a text) and the reason.
#pragma once

#include "Common/Format.h"
#include "Common/XmlNode.h"
#include "platform/win32/Win32Types.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <type_traits>

// Parse-error codes. A file that cannot be read gives the HRESULT form of its Win32 error
// (0x8007xxxx) and that error's text as the reason.
enum : DWORD
{
    XML_E_NOT_WELL_FORMED = 0xC00CE501, // the text breaks the XML grammar
    XML_E_PREMATURE_END = 0xC00CE502,   // the text ends early (an empty text too)
    XML_E_UNEXPECTED = 0xC00CE503,      // anything else the parser refuses
};

class CXmlDocument
{
public:
    // The flag asked the Windows original to initialise COM; nothing needs it here.
    explicit CXmlDocument(BOOL bInitialise = TRUE);
    ~CXmlDocument();
    CXmlDocument(const CXmlDocument&) = delete;
    CXmlDocument& operator=(const CXmlDocument&) = delete;

    // A new empty root (the old tree is destroyed).
    void CreateRoot();
    // Null before CreateRoot or BuildTree.
    CXmlNode* GetRoot() const { return m_pRoot; }

    template <typename... Args>
    void AddMessage(CFormatString<std::type_identity_t<Args>...> format, const Args&... args)
    {
        m_astrMessages.append(::Format<Args...>(format, args...));
    }
    const QStringList& GetMessages() const { return m_astrMessages; }

    // Reads and parses the file: "Loading ..: %s" (the name as given), the parse-error lines on
    // failure, "Loaded ...: %d". The tree stays as it is until BuildTree.
    BOOL Load(const QString& strFileName);
    // Parses the program's Qt resource ":/html/<number>", read as ANSI text up to its first NUL,
    // cut before "-#-EOF-#-" and without any U+0002.
    BOOL LoadResource(unsigned nResource);
    // Parses the text: the parse-error lines on failure, "Loaded ...: %d".
    BOOL LoadText(const QString& strText);
    // Reads the text file line by line, joins the lines without separators and parses them.
    // FALSE without messages when the file cannot be read.
    BOOL LoadTextFile(const QString& strFileName);
    // TRUE when the last parse found no error; else adds the parse-error lines.
    BOOL ReportParseError();
    // Replaces the tree with one built from the last document loaded (an empty root without one).
    void BuildTree();

    // Writes the tree to the file, keeping the previous file as an archive copy first when
    // bArchive is set. The file is replaced only when it is written completely. FALSE, with a
    // message, when the copy or the write failed; a failed copy leaves the file as it was.
    BOOL Save(const QString& strFileName, BOOL bArchive);

    // A list of texts as the children "item" (attribute "value") of a node named strListName,
    // whose header line is the title, below a root named strRootName with the file header.
    static BOOL SaveStringList(const QString& strFileName, const QString& strTitle,
                               const QString& strRootName, const QString& strListName,
                               const QStringList& astrList, BOOL bArchive);
    // Reads such a list back; an unreadable file gives an empty list.
    static void LoadStringList(const QString& strFileName, const QString& strListName, QStringList& astrList);

    // Archive copies go into the subfolder "Archive" of the file's folder.
    void SetArchiveFolder(BOOL bArchiveFolder) { m_bArchiveFolder = bArchiveFolder; }
    // The last file loaded, after the rule on bare names.
    const QString& GetFileName() const { return m_strFileName; }

    // The rule on bare names.
    static QString ResolveFileName(const QString& strFileName);
    // The archive copy that a save of the (resolved) file would make now; empty when none would
    // be made (no extension, or every number taken).
    QString NextArchiveName(const QString& strPath) const;

private:
    struct ParseError
    {
        DWORD nCode = 0;
        qint64 nLine = 0;
        qint64 nPosition = 0;
        QString strUrl;
        QString strReason;
    };

    // Parses the loaded document; with a root, builds the tree below it.
    bool Parse(CXmlNode* pRoot);
    BOOL LoadDocument();

    BOOL m_bArchiveFolder = FALSE;
    // The last document loaded: file bytes (their encoding as declared) or a text.
    bool m_bLoaded = false;
    bool m_bLoadedText = false;
    QByteArray m_loadedBytes;
    QString m_strLoadedText;
    QString m_strUrl;
    ParseError m_error;
    QString m_strFileName;
    QStringList m_astrMessages;
    CXmlNode* m_pRoot = nullptr;
};
