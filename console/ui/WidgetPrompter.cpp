/*
 * Implements the prompter with Qt dialogs: message boxes built from style bits, and open, save and
 * folder pickers built from a FILE_DIALOG. Masks split the style value into a button set, an icon
 * and a default button. The filter string of pipe-separated pairs becomes Qt name filters, and the
 * default extension follows whichever filter the user picks. Each dialog is parented to the
 * top-level window of the given object and runs modally. Its result comes back as an answer code
 * or an optional path.
 */
#include "console/ui/WidgetPrompter.h"

#include "console/ui/DesktopOpener.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>

namespace {

QWidget* ParentWidget(QObject* pParent)
{
    // A parent that is null or not a widget leaves the dialog without a parent.
    auto* pWidget = qobject_cast<QWidget*>(pParent);
    return pWidget ? pWidget->window() : nullptr;
}

QMessageBox::Icon Icon(unsigned nType)
{
    // Only bits 4 to 7 choose the icon; a value that matches none of the four cases shows no icon.
    switch (nType & 0xF0) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

std::optional<QString> RunFileDialog(QFileDialog& fileDialog)
{
    // Cancelling, or accepting with nothing selected, gives nullopt; otherwise the result is the
    // first selected path.
    if (fileDialog.exec() != QDialog::Accepted || fileDialog.selectedFiles().isEmpty())
        return std::nullopt;
    return fileDialog.selectedFiles().constFirst();
}

void SetUp(QFileDialog& fileDialog, const FILE_DIALOG& dialog)
{
    const QStringList astrFilters = CWidgetPrompter::NameFilters(dialog.strFilter);
    if (!astrFilters.isEmpty())
        fileDialog.setNameFilters(astrFilters);
    QString strSuffix = dialog.strDefaultExt;
    // ".txt" becomes "txt", so both spellings of the default extension give the same suffix.
    if (strSuffix.startsWith(u'.'))
        strSuffix.remove(0, 1);
    fileDialog.setDefaultSuffix(strSuffix);
    // The default extension follows the kind of file that the user picks.
    if (!strSuffix.isEmpty()) {
        // The dialog is both the sender and the context, so the connection ends with the dialog.
        // The captured default is used for filters that have no extension of their own.
        QObject::connect(&fileDialog, &QFileDialog::filterSelected, &fileDialog,
                         [pDialog = &fileDialog, strSuffix](const QString& strNameFilter) {
                             pDialog->setDefaultSuffix(
                                 CWidgetPrompter::FilterSuffix(strNameFilter, strSuffix));
                         });
    }
    if (!dialog.strPath.isEmpty()) {
        const QFileInfo info(dialog.strPath);
        // The given path is split into the folder to open and the name to preselect in it.
        fileDialog.setDirectory(info.absolutePath());
        fileDialog.selectFile(info.fileName());
    }
}

} // namespace

QList<CWidgetPrompter::BUTTON> CWidgetPrompter::Buttons(unsigned nType)
{
    // The low four bits pick the button set; any other value gives OK alone.
    switch (nType & 0xF) {
    case MB_OKCANCEL:
        return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNOCANCEL:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    default:
        return {{QMessageBox::Ok, IDOK}};
    }
}

QStringList CWidgetPrompter::NameFilters(const QString& strFilter)
{
    QStringList astrFilters;
    // Example: "Text Files (*.TXT)|*.TXT|Images|*.jpg;*.jpeg||" gives "Text Files (*.TXT)" and
    // "Images (*.jpg *.jpeg)". The empty description after "||" ends the list, and the loop
    // condition drops an unpaired last piece.
    const QStringList astrParts = strFilter.split(u'|');
    for (qsizetype i = 0; i + 1 < astrParts.size(); i += 2) {
        const QString& strDescription = astrParts[i];
        if (strDescription.isEmpty())
            break;
        const QString strPatterns = QString(astrParts[i + 1]).replace(u';', u' ');
        // A description that names its patterns already is shown as it is.
        if (strDescription.endsWith(QStringLiteral("(%1)").arg(strPatterns)))
            astrFilters.append(strDescription);
        else
            astrFilters.append(QStringLiteral("%1 (%2)").arg(strDescription, strPatterns));
    }
    return astrFilters;
}

QString CWidgetPrompter::FilterSuffix(const QString& strNameFilter, const QString& strDefault)
{
    // The extension must be letters, digits or underscores, followed by a space, a semicolon, a
    // closing bracket or the end. So "*.*" never matches, and "(*.jpg *.jpeg)" gives "jpg"; the
    // result is lowercased.
    static const QRegularExpression pattern(QStringLiteral(R"(\*\.([A-Za-z0-9_]+)(?:[ ;)]|$))"));
    const QRegularExpressionMatch match = pattern.match(strNameFilter);
    return match.hasMatch() ? match.captured(1).toLower() : strDefault;
}

int CWidgetPrompter::MessageBox(QObject* pParent, const QString& strText, const QString& strCaption,
                                unsigned nType)
{
    QMessageBox box(Icon(nType), strCaption, QString(), QMessageBox::NoButton, ParentWidget(pParent));
    // Texts come from other computers and files too: one that begins with a tag is not markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(strText);
    QList<std::pair<QPushButton*, int>> answers;
    for (const BUTTON& button : Buttons(nType))
        answers.append({box.addButton(button.nButton), button.nAnswer});
    // Enter presses the default button: the one the style names (a question that destroys data
    // names No), else the first.
    const qsizetype nDefault = (nType >> 8) & 0xF;
    box.setDefaultButton(answers.value(nDefault < answers.size() ? nDefault : 0).first);
    box.exec();
    for (const auto& [pButton, nAnswer] : answers) {
        if (box.clickedButton() == pButton)
            return nAnswer;
    }
    // When the box closes without any of its listed buttons clicked, this returns the answer
    // EscapeAnswer gives for the style.
    return ::EscapeAnswer(nType);
}

std::optional<QString> CWidgetPrompter::OpenFileName(QObject* pParent, const FILE_DIALOG& dialog)
{
    QFileDialog fileDialog(ParentWidget(pParent), dialog.strTitle);
    fileDialog.setAcceptMode(QFileDialog::AcceptOpen);
    // With bMustExist the dialog accepts only existing files; otherwise it accepts any typed name.
    fileDialog.setFileMode(dialog.bMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    SetUp(fileDialog, dialog);
    return RunFileDialog(fileDialog);
}

std::optional<QString> CWidgetPrompter::SaveFileName(QObject* pParent, const FILE_DIALOG& dialog)
{
    QFileDialog fileDialog(ParentWidget(pParent), dialog.strTitle);
    fileDialog.setAcceptMode(QFileDialog::AcceptSave);
    fileDialog.setFileMode(QFileDialog::AnyFile);
    // The option is the inverse of bOverwritePrompt, because the dialog asks before overwriting
    // unless told not to.
    fileDialog.setOption(QFileDialog::DontConfirmOverwrite, !dialog.bOverwritePrompt);
    SetUp(fileDialog, dialog);
    return RunFileDialog(fileDialog);
}

std::optional<QString> CWidgetPrompter::ChooseFolder(QObject* pParent, const QString& strTitle,
                                                     const QString& strFolder)
{
    QFileDialog fileDialog(ParentWidget(pParent), strTitle, strFolder);
    // The dialog opens in strFolder and lets the user pick only a folder.
    fileDialog.setFileMode(QFileDialog::Directory);
    fileDialog.setOption(QFileDialog::ShowDirsOnly, true);
    return RunFileDialog(fileDialog);
}

bool CWidgetPrompter::OpenWithDesktop(const QString& strFileOrAddress)
{
    return CDesktopOpener::Open(strFileOrAddress);
}
