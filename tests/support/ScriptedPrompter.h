// Answers message boxes from a script and records what was asked. Installed for its lifetime.
#pragma once

#include "Common/Prompter.h"

#include <QList>
#include <QString>

struct PromptRecord
{
    QString strText;
    QString strCaption;
    unsigned nType;
};

class CScriptedPrompter : public CPrompter
{
public:
    CScriptedPrompter();
    ~CScriptedPrompter() override;

    // Queues the answers to give, in order; when none is left the answer is IDOK.
    void Answer(int nAnswer) { m_anAnswers.append(nAnswer); }
    const QList<PromptRecord>& Prompts() const { return m_prompts; }

    int MessageBox(QObject* pParent, const QString& strText, const QString& strCaption,
                   unsigned nType) override;

private:
    QList<int> m_anAnswers;
    QList<PromptRecord> m_prompts;
};
