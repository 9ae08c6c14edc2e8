/*
 * Installs itself as the prompter while alive and answers from queues. Message boxes take queued
 * ints, falling back to IDOK. The three dialog kinds share one queue of optional paths through
 * NextFile, so answers are used in call order whatever the dialog kind.
 */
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

std::optional<QString> CScriptedPrompter::NextFile(FileDialogRecord::Kind nKind, const FILE_DIALOG& dialog)
{
    m_fileDialogs.append({nKind, dialog});
    return m_fileAnswers.isEmpty() ? std::nullopt : m_fileAnswers.takeFirst();
}

std::optional<QString> CScriptedPrompter::OpenFileName(QObject*, const FILE_DIALOG& dialog)
{
    return NextFile(FileDialogRecord::Open, dialog);
}

std::optional<QString> CScriptedPrompter::SaveFileName(QObject*, const FILE_DIALOG& dialog)
{
    return NextFile(FileDialogRecord::Save, dialog);
}

std::optional<QString> CScriptedPrompter::ChooseFolder(QObject*, const QString& strTitle,
                                                       const QString& strFolder)
{
    // The folder chooser has no FILE_DIALOG of its own, so its title and start folder are put into
    // one for the record.
    FILE_DIALOG dialog;
    dialog.strTitle = strTitle;
    dialog.strPath = strFolder;
    return NextFile(FileDialogRecord::Folder, dialog);
}

bool CScriptedPrompter::OpenWithDesktop(const QString& strFileOrAddress)
{
    m_astrOpened.append(strFileOrAddress);
    return m_bOpenResult;
}
