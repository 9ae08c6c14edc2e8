/*
 * Builds the console's colour and file dialogs. A static table pairs each named kind of file with
 * whether it opens or saves, its default extension, its flags and its filter. Each OpenXxxFile or
 * SaveXxxFile method, generated by a macro, looks its own name up in that table and hands the row
 * to Run, which makes a COwnFileDialog, shows it through the installed prompter and writes the
 * chosen path back. The colour dialog loads its custom colours from the client settings when made
 * and stores them again when destroyed.
 */
#include "console/ui/CommonDialogs.h"

#include "Common/ClientSettings.h"
#include "Common/Format.h"

namespace {

// The constructor carries over only the must-exist and overwrite-prompt bits; OFN_HIDEREADONLY is
// not read from either set.
constexpr DWORD OPEN_FLAGS = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
constexpr DWORD SAVE_FLAGS = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;

// Written as description|pattern pairs ended by "||", like every kind's filter; shared by the ADIF
// open and save kinds.
constexpr const char* ADIF_FILTER =
    "ADIF Files (*.ADI)|*.ADI|ADIF Files (*.ADF)|*.ADF|ADIF Files (*.ADIF)|*.ADIF|"
    "Text Files (*.TXT)|*.TXT|All Files (*.*)|*.*||";

// Each kind's default extension is that of its first filter, so that a name typed without one
// gets the kind's own (the bitmap, image, option and map-plot saves once proposed ".txt").
const QList<COwnFileDialog::KIND> KINDS = {
    {"OpenAnyFile", true, "", OPEN_FLAGS, "All Files (*.*)|*.*||"},
    {"OpenCssFile", true, ".css", OPEN_FLAGS, "Style Sheet Files (*.CSS)|*.CSS||"},
    {"OpenImageFile", true, ".bmp", OPEN_FLAGS,
     "Bitmap Files (*.BMP)|*.BMP|JPEG (*.JPG)|*.JPG|All Files (*.*)|*.*||"},
    {"OpenOptionFile", true, ".opt", OPEN_FLAGS, "Option Files (*.OPT)|*.OPT||"},
    {"OpenAdifFile", true, ".adi", OPEN_FLAGS, ADIF_FILTER},
    {"OpenTextFile", true, ".txt", OPEN_FLAGS, "Text Files (*.TXT)|*.TXT||"},
    {"OpenWaveFile", true, ".wav", OPEN_FLAGS, "Wave Files (*.WAV)|*.WAV||"},
    {"OpenDatabaseFile", true, ".mdb", SAVE_FLAGS, "Database Files (*.MDB)|*.MDB||"},
    {"OpenPaletteFile", true, ".pal", OPEN_FLAGS, "Palette Files (*.PAL)|*.PAL||"},
    {"OpenColourFile", true, ".tcs", OPEN_FLAGS, "Colour Files (*.TCS)|*.TCS||"},
    {"SaveBitmapFile", false, ".bmp", SAVE_FLAGS, "Bitmap Files (*.BMP)|*.BMP||"},
    {"SaveHtmlFile", false, ".htm", SAVE_FLAGS, "HTML Files (*.HTM)|*.HTM||"},
    {"SaveImageFile", false, ".jpg", SAVE_FLAGS,
     "JPEG Image Files (*.JPG)|*.JPG|PNG Image Files (*.PNG)|*.PNG||"},
    {"SaveAnyFile", false, "", SAVE_FLAGS, "All Files (*.*)|*.*||"},
    {"SaveOptionFile", false, ".opt", SAVE_FLAGS, "Option Files (*.OPT)|*.OPT||"},
    {"SaveAdifFile", false, ".adi", SAVE_FLAGS, ADIF_FILTER},
    {"SaveTextFile", false, ".txt", SAVE_FLAGS, "Text Files (*.TXT)|*.TXT||"},
    {"SaveMapPlotFile", false, ".pnt", SAVE_FLAGS, "Map Plot Files (*.PNT)|*.PNT||"},
    {"SaveRtfFile", false, ".rtf", SAVE_FLAGS, "Rich Text Files (*.RTF)|*.RTF||"},
    {"SavePaletteFile", false, ".pal", SAVE_FLAGS, "Palette Files (*.PAL)|*.PAL||"},
    {"SaveWaveFile", false, ".wav", SAVE_FLAGS, "Wave Files (*.WAV)|*.WAV||"},
    {"SaveDatabaseFile", false, ".mdb", SAVE_FLAGS, "Database Files (*.MDB)|*.MDB||"},
    {"SaveColourFile", false, ".tcs", SAVE_FLAGS, "Colour Files (*.TCS)|*.TCS||"},
};

// The search has no fallback, so every name passed to OWN_FILE_DIALOG must have a row in KINDS
// spelled exactly the same.
const COwnFileDialog::KIND& Kind(const char* pszName)
{
    for (const COwnFileDialog::KIND& kind : KINDS) {
        if (qstrcmp(kind.pszName, pszName) == 0)
            return kind;
    }
    Q_UNREACHABLE();
}

// Keys are numbered from 0, so the 16 colours are stored under "Custom Colour 0" through "Custom
// Colour 15".
QString CustomColourName(int n)
{
    return Format("Custom Colour %u", static_cast<unsigned>(n));
}

} // namespace

// COwnColorDialog

COwnColorDialog::COwnColorDialog(COLORREF initial, DWORD /*nFlags*/, QWidget* pParent)
    : QColorDialog(ColourFromRef(initial), pParent)
{
    // Each slot's current colour is the default, so a slot never saved keeps the colour
    // QColorDialog already had for it.
    const CClientSettings* pSettings = CClientSettings::GetInstance();
    for (int n = 0; n < CUSTOM_COLOURS; ++n) {
        const auto current = static_cast<int>(RefFromColour(customColor(n)));
        setCustomColor(n,
                       ColourFromRef(static_cast<COLORREF>(pSettings->GetInt(CustomColourName(n), current))));
    }
}

COwnColorDialog::~COwnColorDialog()
{
    // Runs on destruction, so the custom colours are stored whether the dialog ended with OK or
    // not.
    CClientSettings* pSettings = CClientSettings::GetInstance();
    for (int n = 0; n < CUSTOM_COLOURS; ++n)
        pSettings->SetInt(CustomColourName(n), static_cast<int>(RefFromColour(customColor(n))));
}

// COwnFileDialog

COwnFileDialog::COwnFileDialog(bool bOpenFileDialog, const QString& strDefExt, const QString& strFileName,
                               DWORD nFlags, const QString& strFilter, QObject* pParent)
    : m_bOpen(bOpenFileDialog), m_pParent(pParent)
{
    // Only the path, filter, default extension and two flags reach FILE_DIALOG here; the title is
    // added later by SetTitle.
    m_dialog.strPath = strFileName;
    m_dialog.strFilter = strFilter;
    m_dialog.strDefaultExt = strDefExt;
    m_dialog.bMustExist = (nFlags & OFN_FILEMUSTEXIST) != 0;
    m_dialog.bOverwritePrompt = (nFlags & OFN_OVERWRITEPROMPT) != 0;
}

bool COwnFileDialog::DoModal()
{
    // An empty optional counts as cancel: DoModal returns false and m_strPathName keeps its
    // earlier value, empty on a fresh dialog.
    const std::optional<QString> chosen = m_bOpen ? CPrompter::Get().OpenFileName(m_pParent, m_dialog)
                                                  : CPrompter::Get().SaveFileName(m_pParent, m_dialog);
    if (!chosen)
        return false;
    m_strPathName = *chosen;
    return true;
}

const QList<COwnFileDialog::KIND>& COwnFileDialog::Kinds()
{
    return KINDS;
}

bool COwnFileDialog::Run(const KIND& kind, QObject* pParent, QString& strPath, const QString& strTitle)
{
    // The kind's strings are Latin-1 literals; the caller's strPath is the dialog's starting name.
    COwnFileDialog dialog(kind.bOpen, QString::fromLatin1(kind.pszDefExt), strPath, kind.nFlags,
                          QString::fromLatin1(kind.pszFilter), pParent);
    // An empty title leaves FILE_DIALOG's own title untouched.
    if (!strTitle.isEmpty())
        dialog.SetTitle(strTitle);
    if (!dialog.DoModal())
        return false;
    // strPath changes only on OK, so a cancelled dialog leaves the caller's path as it was.
    strPath = dialog.GetPathName();
    return true;
}

// Each expansion defines one static method whose name, through #NAME, is also its KINDS key; for
// example OWN_FILE_DIALOG(SaveTextFile) shows the save dialog with default extension ".txt" and
// the text filter.
#define OWN_FILE_DIALOG(NAME)                                                                                \
    bool COwnFileDialog::NAME(QObject* pParent, QString& strPath, const QString& strTitle)                   \
    {                                                                                                        \
        return Run(Kind(#NAME), pParent, strPath, strTitle);                                                 \
    }

OWN_FILE_DIALOG(OpenAnyFile)
OWN_FILE_DIALOG(OpenCssFile)
OWN_FILE_DIALOG(OpenImageFile)
OWN_FILE_DIALOG(OpenOptionFile)
OWN_FILE_DIALOG(OpenAdifFile)
OWN_FILE_DIALOG(OpenTextFile)
OWN_FILE_DIALOG(OpenWaveFile)
OWN_FILE_DIALOG(OpenDatabaseFile)
OWN_FILE_DIALOG(OpenPaletteFile)
OWN_FILE_DIALOG(OpenColourFile)
OWN_FILE_DIALOG(SaveBitmapFile)
OWN_FILE_DIALOG(SaveHtmlFile)
OWN_FILE_DIALOG(SaveImageFile)
OWN_FILE_DIALOG(SaveAnyFile)
OWN_FILE_DIALOG(SaveOptionFile)
OWN_FILE_DIALOG(SaveAdifFile)
OWN_FILE_DIALOG(SaveTextFile)
OWN_FILE_DIALOG(SaveMapPlotFile)
OWN_FILE_DIALOG(SaveRtfFile)
OWN_FILE_DIALOG(SavePaletteFile)
OWN_FILE_DIALOG(SaveWaveFile)
OWN_FILE_DIALOG(SaveDatabaseFile)
OWN_FILE_DIALOG(SaveColourFile)

#undef OWN_FILE_DIALOG
