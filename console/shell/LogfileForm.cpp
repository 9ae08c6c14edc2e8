/*
 * Shows the activity log as a list widget. Once the constructor has connected this form as the
 * log's sink, the log calls AddLine, which stores each line's type and cleaned text in item roles
 * beside the stamped text it shows. Lines, Types, ShownLines and Rtf all read those items back by
 * index, so they agree in order and count. The look table gives a type its colour, and the icon
 * cache maps a type's picture to one icon. The frame class keeps the window alive by hiding it on
 * close.
 */
#include "console/shell/LogfileForm.h"

#include "Common/AppPaths.h"
#include "Common/Clock.h"
#include "Common/RtfWriter.h"
#include "console/ui/CommonDialogs.h"
#include "console/ui/KeptMdiChild.h"
#include "console/ui/LogRichEditCtrl.h"
#include "console/ui/ResourceImages.h"
#include "console/ui/ShortcutManager.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

namespace {

struct LOG_LOOK
{
    LogType nType;
    // The text's colour in the window and in a saved file; 0 is the default colour.
    COLORREF crText;
};

const LOG_LOOK LOG_LOOKS[] = {
    {LOG_INFO, 0},
    {LOG_WARNING, 0x00006EB4},
    {LOG_ERROR, 0x000000C0},
};

// A linear search of the table. A type with no entry, such as LOG_HIGHLIGHT or LOG_COMPUTER, gets
// the first entry and so the default colour.
const LOG_LOOK& LookOf(LogType nType)
{
    for (const LOG_LOOK& look : LOG_LOOKS) {
        if (look.nType == nType)
            return look;
    }
    return LOG_LOOKS[0];
}

QColor ColorOf(COLORREF cr)
{
    // COLORREF keeps red in the low byte and blue in the third, so 0x00123456 gives red 0x56,
    // green 0x34 and blue 0x12.
    return QColor(int(cr & 0xFF), int((cr >> 8) & 0xFF), int((cr >> 16) & 0xFF));
}

const CLogfileForm::COMMAND_TEXT LOGFILE_COMMANDS[] = {
    {ID_LOGFILE_ERASE, u"&Erase", u"Erase all entries from the logfile\nErase Logfile"},
    {ID_LOGFILE_SAVE, u"&Save to File...", u"Save to file\nSave to File"},
    {ID_LOGFILE_REFRESH, u"Re&fresh", u"Refresh the logfile\nRefresh"},
};

} // namespace

CLogfileForm::CLogfileForm(QWidget* pParent) : QListWidget(pParent), m_commands(this)
{
    setWindowTitle(QStringLiteral("Logfile"));
    setAccessibleName(QStringLiteral("Logfile"));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setFont(QFont(QStringLiteral("Courier"), 10));
    for (const COMMAND_TEXT& command : LOGFILE_COMMANDS)
        m_commands.Add(command.nID, QString::fromUtf16(command.pszMenuText),
                       QString::fromUtf16(command.pszPromptTip));
    m_commands.SetHandler(ID_LOGFILE_ERASE, [this] { OnEraseLogfile(); });
    m_commands.SetHandler(ID_LOGFILE_SAVE, [this] { OnSaveToFile(); });
    m_commands.SetHandler(ID_LOGFILE_REFRESH, [this] { OnRefresh(); });
    GetShortcutManager()->InstallToolTips(this);

    m_redraw.setSingleShot(true);
    m_redraw.setInterval(REDRAW_MS);
    connect(&m_redraw, &QTimer::timeout, this, [this] { scrollToBottom(); });
    // Connected last, after the commands and the timer that AddLine uses are set up.
    CActivityLog::Connect(this);
}

CLogfileForm::~CLogfileForm()
{
    // Leaves the activity log without this sink, so it stops calling the window once the window is
    // gone.
    CActivityLog::Connect(nullptr);
}

QString CLogfileForm::CleanText(const QString& strText)
{
    QString strClean = strText;
    for (QChar& ch : strClean) {
        if (ch == u'\n' || ch == u'\r' || ch == u'\t')
            ch = u' ';
    }
    // Repeats until no double blank is left. "a\t\t b" becomes "a   b", then "a  b", then "a b".
    while (strClean.contains(QStringLiteral("  ")))
        strClean.replace(QStringLiteral("  "), QStringLiteral(" "));
    return strClean;
}

unsigned CLogfileForm::BitmapOf(LogType nType, bool bComputer)
{
    // Only LOG_COMPUTER with bComputer false is swapped for LOG_INFO; every other type keeps its
    // own picture.
    return LogTypeBitmap(nType == LOG_COMPUTER && !bComputer ? LOG_INFO : nType);
}

QIcon CLogfileForm::Icon(LogType nType)
{
    const unsigned nBitmap = BitmapOf(nType);
    // Cached per bitmap id, so each picture is loaded and masked only once, however many lines use
    // it.
    auto it = m_icons.find(nBitmap);
    if (it == m_icons.end())
        it = m_icons.insert(nBitmap, QIcon(QPixmap::fromImage(
                                         MaskedImage(LoadBitmapResource(nBitmap), COLORREF(0x00FFFFFF)))));
    return *it;
}

void CLogfileForm::AddLine(LogType nType, const QString& strText)
{
    // The text is shown as written: it never passes through a formatter here.
    const QString strLine = CleanText(strText);
    const QString strStamp = CClock::Get().Now().toString(QStringLiteral("HH:mm:ss> "));
    auto* pItem = new QListWidgetItem(Icon(nType), strStamp + strLine);
    // The roles keep the type and the unstamped text, so Lines, Types and Rtf never parse the
    // shown text.
    pItem->setData(TYPE_ROLE, static_cast<unsigned>(nType));
    pItem->setData(TEXT_ROLE, strLine);
    const LOG_LOOK& look = LookOf(nType);
    if (look.crText != 0)
        pItem->setForeground(ColorOf(look.crText));
    // LOG_HIGHLIGHT has no look entry, so it keeps the default colour and stands out only through
    // a bold copy of the window's font.
    if (nType == LOG_HIGHLIGHT) {
        QFont font = this->font();
        font.setBold(true);
        pItem->setFont(font);
    }
    addItem(pItem);
    while (count() > MAX_LINES)
        delete takeItem(0);
    // start() restarts a running single-shot timer, so each new line pushes the scroll back by
    // REDRAW_MS.
    m_redraw.start();
}

QStringList CLogfileForm::Lines() const
{
    QStringList astrLines;
    for (int i = 0; i < count(); ++i)
        astrLines.append(item(i)->data(TEXT_ROLE).toString());
    return astrLines;
}

QList<LogType> CLogfileForm::Types() const
{
    QList<LogType> anTypes;
    for (int i = 0; i < count(); ++i)
        anTypes.append(static_cast<LogType>(item(i)->data(TYPE_ROLE).toUInt()));
    return anTypes;
}

QStringList CLogfileForm::ShownLines() const
{
    QStringList astrLines;
    for (int i = 0; i < count(); ++i)
        astrLines.append(item(i)->text());
    return astrLines;
}

void CLogfileForm::OnEraseLogfile()
{
    // The frame is shown and restored before clearing, so the erase is seen even when the command
    // came while the window was hidden or minimised.
    if (QWidget* pFrame = parentWidget()) {
        pFrame->show();
        if (pFrame->isMinimized())
            pFrame->showNormal();
    }
    clear();
    CActivityLog::AddLine(LOG_INFO, QStringLiteral("Logfile erased"));
}

void CLogfileForm::OnRefresh()
{
    viewport()->update();
}

QByteArray CLogfileForm::Rtf() const
{
    CRtfWriter writer;
    // PNG bytes per bitmap id, so each picture is encoded once per document even when many rows
    // share it.
    QHash<unsigned, QByteArray> pictures;
    for (int i = 0; i < count(); ++i) {
        const QListWidgetItem* pItem = item(i);
        const auto nType = static_cast<LogType>(pItem->data(TYPE_ROLE).toUInt());
        const unsigned nBitmap = BitmapOf(nType);
        if (!pictures.contains(nBitmap)) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            LoadBitmapResource(nBitmap).save(&buffer, "PNG");
            pictures.insert(nBitmap, png);
        }
        writer.Picture(pictures.value(nBitmap));
        const COLORREF crText = LookOf(nType).crText;
        // A zero colour is passed as no colour, which keeps the writer's default.
        writer.SetColour(crText != 0 ? std::optional<COLORREF>(crText) : std::nullopt);
        writer.SetBold(nType == LOG_HIGHLIGHT);
        // The row's shown text, time stamp included, led by a blank that separates it from the
        // picture.
        writer.Text(u' ' + pItem->text());
        writer.Paragraph();
    }
    return writer.Document();
}

void CLogfileForm::OnSaveToFile()
{
    if (m_strFileName.isEmpty())
        m_strFileName = QDir(CAppPaths::GetInstance().GetDocumentsFolder())
                            .filePath(QStringLiteral("TarvexVantrelLogfile.rtf"));
    QString strPath = m_strFileName;
    // A cancelled dialog returns here, and the proposed default stays in m_strFileName for the
    // next save.
    if (!COwnFileDialog::SaveRtfFile(this, strPath))
        return;
    // Stored before writing, so the next save proposes this path even when this write fails.
    m_strFileName = strPath;
    QFile file(m_strFileName);
    // A save that did not reach the disk says so in the log, rather than passing for a saved one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(Rtf()) < 0 || !file.flush())
        CActivityLog::Log(LOG_ERROR, "Cannot write the logfile to %s: %s", m_strFileName, file.errorString());
}

std::span<const CLogfileForm::COMMAND_TEXT> CLogfileForm::CommandTexts()
{
    return LOGFILE_COMMANDS;
}

QMenu* CLogfileForm::FindContextMenu() const
{
    return FindMainMenu(this, QStringLiteral("Logfile"));
}

void CLogfileForm::contextMenuEvent(QContextMenuEvent* pEvent)
{
    // The main frame's Logfile menu, whose commands reach this window while it is in front.
    if (QMenu* pLogfile = FindContextMenu()) {
        pLogfile->exec(pEvent->globalPos());
        return;
    }
    QMenu menu(this);
    // Without the main frame's menu, the window offers its own three commands, using the
    // registry's actions.
    for (const COMMAND_TEXT& command : LOGFILE_COMMANDS)
        menu.addAction(m_commands.Action(command.nID));
    m_commands.AttachMenu(&menu);
    menu.exec(pEvent->globalPos());
}

CLogfileFrame::CLogfileFrame(QWidget* pParent) : CMDIChildFrame(pParent) {}

void CLogfileFrame::closeEvent(QCloseEvent* pEvent)
{
    // The window and its lines live as long as the program.
    pEvent->ignore();
    // Ignoring the event stops Qt from closing and destroying the frame; HideMdiChild only hides
    // it.
    HideMdiChild(this);
}
