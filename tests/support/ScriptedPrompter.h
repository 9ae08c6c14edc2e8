// Answers the prompter from a script and records what was asked. Installed for its lifetime.
//
//     CScriptedPrompter prompter;
//     prompter.Answer(IDYES);                          // the next message box
//     prompter.AnswerFile(QStringLiteral("/tmp/a.txt")); // the next file or folder dialog
//     prompter.AnswerFile(std::nullopt);               // ... cancelled
//
// Without a queued answer a message box gets IDOK, a dialog is cancelled and opening with the
// desktop succeeds (and is recorded).
#pragma once

#include "Common/Prompter.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct PromptRecord
{
    QString strText;
    QString strCaption;
    unsigned nType;
};

struct FileDialogRecord
{
    enum Kind
    {
        Open,
        Save,
        Folder,
    };
    Kind nKind;
    FILE_DIALOG dialog; // for a folder: the title and the starting folder (strPath)
};

class CScriptedPrompter : public CPrompter
{
public:
    CScriptedPrompter();
    ~CScriptedPrompter() override;
    CScriptedPrompter(const CScriptedPrompter&) = delete;
    CScriptedPrompter& operator=(const CScriptedPrompter&) = delete;

    // Queues the answers to give, in order; when none is left the answer is IDOK.
    void Answer(int nAnswer) { m_anAnswers.append(nAnswer); }
    const QList<PromptRecord>& Prompts() const { return m_prompts; }

    // Queues the answer of the next file or folder dialog: a path, or nullopt for Cancel.
    void AnswerFile(const std::optional<QString>& path) { m_fileAnswers.append(path); }
    const QList<FileDialogRecord>& FileDialogs() const { return m_fileDialogs; }

    // What opening with the desktop answers from now on, and what was opened.
    void SetOpenResult(bool bOpened) { m_bOpenResult = bOpened; }
    const QStringList& Opened() const { return m_astrOpened; }

    int MessageBox(QObject* pParent, const QString& strText, const QString& strCaption,
                   unsigned nType) override;
    std::optional<QString> OpenFileName(QObject* pParent, const FILE_DIALOG& dialog) override;
    std::optional<QString> SaveFileName(QObject* pParent, const FILE_DIALOG& dialog) override;
    std::optional<QString> ChooseFolder(QObject* pParent, const QString& strTitle,
                                        const QString& strFolder) override;
    bool OpenWithDesktop(const QString& strFileOrAddress) override;

private:
    std::optional<QString> NextFile(FileDialogRecord::Kind nKind, const FILE_DIALOG& dialog);

    QList<int> m_anAnswers;
    QList<PromptRecord> m_prompts;
    QList<std::optional<QString>> m_fileAnswers;
    QList<FileDialogRecord> m_fileDialogs;
    bool m_bOpenResult = true;
    QStringList m_astrOpened;
};
