// The colour dialog whose custom colours stay with the user, and the file dialogs of the kinds of
// file that the console opens and saves, each with its filter and default extension.
#pragma once

#include "Common/Prompter.h"
#include "console/ui/OwnControls.h"

#include <QColorDialog>
#include <QList>
#include <QString>

// The colour dialog's 16 custom colours are the process's, shared by every colour dialog; they
// are read from the user's settings ("Custom Colour %u") when a dialog is made and written back
// when it goes.
class COwnColorDialog : public QColorDialog
{
    Q_OBJECT
public:
    static constexpr int CUSTOM_COLOURS = 16;

    explicit COwnColorDialog(COLORREF initial = 0, DWORD nFlags = 0, QWidget* pParent = nullptr);
    ~COwnColorDialog() override;

    COLORREF GetColor() const { return RefFromColour(currentColor()); }
};

// The "OFN_" flags that the file dialogs use.
enum : DWORD
{
    OFN_OVERWRITEPROMPT = 0x2,
    OFN_HIDEREADONLY = 0x4,
    OFN_FILEMUSTEXIST = 0x1000,
};

// A file dialog on the installed prompter (Common/Prompter.h).
class COwnFileDialog
{
public:
    COwnFileDialog(bool bOpenFileDialog, const QString& strDefExt, const QString& strFileName, DWORD nFlags,
                   const QString& strFilter, QObject* pParent = nullptr);
    virtual ~COwnFileDialog() = default;

    void SetTitle(const QString& strTitle) { m_dialog.strTitle = strTitle; }
    // Shows the dialog; true on OK.
    bool DoModal();
    QString GetPathName() const { return m_strPathName; }
    const FILE_DIALOG& Dialog() const { return m_dialog; }

    // One kind of file: its dialog, default extension (with its period, or empty) and filter.
    struct KIND
    {
        const char* pszName;
        bool bOpen;
        const char* pszDefExt;
        DWORD nFlags;
        const char* pszFilter;
    };
    static const QList<KIND>& Kinds();
    // Shows the kind's dialog, starting at the path; on OK the path becomes the chosen one.
    static bool Run(const KIND& kind, QObject* pParent, QString& strPath, const QString& strTitle);

    static bool OpenAnyFile(QObject* pParent, QString& strPath, const QString& strTitle = {});
    static bool OpenCssFile(QObject* pParent, QString& strPath, const QString& strTitle = {});
    static bool OpenImageFile(QObject* pParent, QString& strPath, const QString& strTitle = {});
    static bool OpenOptionFile(QObject* pParent, QString& strPath, const QString& strTitle = {});
    static bool OpenAdifFile(QObject* pParent, QString& strPath, const QString& strTitle = {});
    static bool OpenTextFile(QObject* pParent, QString& strPath, const QString& strTitle = {});
    static bool OpenWaveFile(QObject* pParent, QString& strPath, const QString& strTitle = {});
    static bool OpenDatabaseFile(QObject* pParent, QString& strPath, const QString& strTitle = {});
    static bool OpenPaletteFile(QObject* pParent, QString& strPath, const QString& strTitle = {});
    static bool OpenColourFile(QObject* pParent, QString& strPath, const QString& strTitle = {});
    static bool SaveBitmapFile(QObject* pParent, QString& strPath, const QString& strTitle = {});
    static bool SaveHtmlFile(QObject* pParent, QString& strPath, const QString& strTitle = {});
    static bool SaveImageFile(QObject* pParent, QString& strPath, const QString& strTitle = {});
    static bool SaveAnyFile(QObject* pParent, QString& strPath, const QString& strTitle = {});
    static bool SaveOptionFile(QObject* pParent, QString& strPath, const QString& strTitle = {});
    static bool SaveAdifFile(QObject* pParent, QString& strPath, const QString& strTitle = {});
    static bool SaveTextFile(QObject* pParent, QString& strPath, const QString& strTitle = {});
    static bool SaveMapPlotFile(QObject* pParent, QString& strPath, const QString& strTitle = {});
    static bool SaveRtfFile(QObject* pParent, QString& strPath, const QString& strTitle = {});
    static bool SavePaletteFile(QObject* pParent, QString& strPath, const QString& strTitle = {});
    static bool SaveWaveFile(QObject* pParent, QString& strPath, const QString& strTitle = {});
    static bool SaveDatabaseFile(QObject* pParent, QString& strPath, const QString& strTitle = {});
    static bool SaveColourFile(QObject* pParent, QString& strPath, const QString& strTitle = {});

private:
    bool m_bOpen;
    QObject* m_pParent;
    FILE_DIALOG m_dialog;
    QString m_strPathName;
};
