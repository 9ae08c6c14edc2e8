// The console's prompter: real message boxes, file dialogs and the desktop's programs.
// Installed once by the program (CPrompter::Install); tests use a scripted one instead.
#pragma once

#include "Common/Prompter.h"

#include <QList>
#include <QMessageBox>

class CWidgetPrompter : public CPrompter
{
public:
    int MessageBox(QObject* pParent, const QString& strText, const QString& strCaption,
                   unsigned nType) override;
    std::optional<QString> OpenFileName(QObject* pParent, const FILE_DIALOG& dialog) override;
    std::optional<QString> SaveFileName(QObject* pParent, const FILE_DIALOG& dialog) override;
    std::optional<QString> ChooseFolder(QObject* pParent, const QString& strTitle,
                                        const QString& strFolder) override;
    bool OpenWithDesktop(const QString& strFileOrAddress) override;

    // The buttons of a box style, in the order shown, and the answer each gives.
    struct BUTTON
    {
        QMessageBox::StandardButton nButton;
        int nAnswer;
    };
    static QList<BUTTON> Buttons(unsigned nType);
    // "Text Files (*.TXT)|*.TXT||" as a file dialog's name filters: "Text Files (*.TXT)".
    static QStringList NameFilters(const QString& strFilter);
    // The extension a name typed without one gets once the user picks a name filter: that of
    // its first pattern ("PNG Image Files (*.PNG)" gives "png"); strDefault for "*.*" and the like.
    static QString FilterSuffix(const QString& strNameFilter, const QString& strDefault);
};
