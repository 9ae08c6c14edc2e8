#include "Common/Prompter.h"

#include <cstdio>

namespace {

class CStandardErrorPrompter : public CPrompter
{
public:
    int MessageBox(QObject*, const QString& strText, const QString& strCaption, unsigned nType) override
    {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(strCaption), qUtf8Printable(strText));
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
};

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
