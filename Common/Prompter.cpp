/*
 * Every question goes through CPrompter::Get. That is the prompter passed to Install, or else a
 * file-scope one that writes to the standard error and answers as the Escape key would.
 */
#include "Common/Prompter.h"

#include <cstdio>

int EscapeAnswer(unsigned nType)
{
    // Only the button bits count: MB_YESNO | MB_ICONQUESTION (0x24) masks to 4 and gives IDNO,
    // while MB_OK and any unlisted style give IDOK.
    switch (nType & 0xF) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
        return IDCANCEL;
    case MB_YESNO:
        return IDNO;
    default:
        return IDOK;
    }
}

namespace {

class CStandardErrorPrompter : public CPrompter
{
public:
    int MessageBox(QObject*, const QString& strText, const QString& strCaption, unsigned nType) override
    {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(strCaption), qUtf8Printable(strText));
        return EscapeAnswer(nType);
    }

    std::optional<QString> OpenFileName(QObject*, const FILE_DIALOG& dialog) override
    {
        std::fprintf(stderr, "%s: no file chosen without a display\n", qUtf8Printable(dialog.strTitle));
        return std::nullopt;
    }

    std::optional<QString> SaveFileName(QObject*, const FILE_DIALOG& dialog) override
    {
        std::fprintf(stderr, "%s: no file chosen without a display\n", qUtf8Printable(dialog.strTitle));
        return std::nullopt;
    }

    std::optional<QString> ChooseFolder(QObject*, const QString& strTitle, const QString&) override
    {
        std::fprintf(stderr, "%s: no folder chosen without a display\n", qUtf8Printable(strTitle));
        return std::nullopt;
    }

    bool OpenWithDesktop(const QString& strFileOrAddress) override
    {
        std::fprintf(stderr, "Not opened without a display: %s\n", qUtf8Printable(strFileOrAddress));
        return false;
    }
};

// A static object, so Get has a prompter before any Install. g_pPrompter is not owned, and
// Install(nullptr) brings this one back.
CStandardErrorPrompter g_standardErrorPrompter;
CPrompter* g_pPrompter = nullptr;

} // namespace

CPrompter& CPrompter::Get()
{
    return g_pPrompter ? *g_pPrompter : g_standardErrorPrompter;
}

void CPrompter::Install(CPrompter* pPrompter)
{
    g_pPrompter = pPrompter;
}
