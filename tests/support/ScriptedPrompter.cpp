#include "tests/support/ScriptedPrompter.h"

CScriptedPrompter::CScriptedPrompter()
{
    CPrompter::Install(this);
}

CScriptedPrompter::~CScriptedPrompter()
{
    CPrompter::Install(nullptr);
}

int CScriptedPrompter::MessageBox(QObject*, const QString& strText, const QString& strCaption, unsigned nType)
{
    m_prompts.append({strText, strCaption, nType});
    return m_anAnswers.isEmpty() ? IDOK : m_anAnswers.takeFirst();
}
