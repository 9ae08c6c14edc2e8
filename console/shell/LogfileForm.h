// The logfile window's view: the activity log, one row per line, in the order written. It is the
// activity log's sink while it lives, so it starts with every line held back before it opened, and
// each of those gets its time stamp when it is shown. A row is "HH:mm:ss> " and the text, with the
// picture of its LogType in front.
#pragma once

#include "Common/ActivityLog.h"
#include "console/shell/DocTemplate.h"
#include "console/ui/CommandRegistry.h"

#include <QDateTime>
#include <QIcon>
#include <QListWidget>
#include <QTimer>

#include <span>

// Commands of the logfile window (and of its context menu).
enum : quint32
{
    ID_LOGFILE_ERASE = 32796,
    ID_LOGFILE_REFRESH = 32815,
    ID_LOGFILE_SAVE = 32817,
};

class CLogfileForm : public QListWidget, public CActivityLogSink
{
    Q_OBJECT

public:
    // A long run drops its oldest lines past this many, so the window neither stops taking new
    // lines nor grows without bound.
    static constexpr int MAX_LINES = 100000;
    // A burst of lines is scrolled into view once, this long after its last line.
    static constexpr int REDRAW_MS = 250;

    explicit CLogfileForm(QWidget* pParent = nullptr);
    ~CLogfileForm() override;

    // Appends one time-stamped line; line breaks and tabs become blanks, runs of blanks one blank.
    void AddLine(LogType nType, const QString& strText) override;

    // The texts shown, oldest first, without their time stamps.
    QStringList Lines() const;
    // The type of each line, in the same order.
    QList<LogType> Types() const;
    // The rows as shown: time stamp and text.
    QStringList ShownLines() const;

    // Empties the log, which then starts with "Logfile erased".
    void OnEraseLogfile();
    void OnRefresh();
    // Asks for a file (proposing the last one, at first "TarvexVantrelLogfile.rtf" in the documents
    // folder) and writes the log there as rich text.
    void OnSaveToFile();
    // The log as rich text: each row with its picture, its colour and its text.
    QByteArray Rtf() const;

    // The text as a line of the window shows it.
    static QString CleanText(const QString& strText);
    // The picture of a line type: the window shows the information picture for LOG_COMPUTER, the
    // log controls of other windows (bComputer) show the computer.
    static unsigned BitmapOf(LogType nType, bool bComputer = false);

    const QString& GetFileName() const { return m_strFileName; }
    CCommandRegistry& GetCommands() { return m_commands; }

    struct COMMAND_TEXT
    {
        quint32 nID;
        const char16_t* pszMenuText;
        const char16_t* pszPromptTip;
    };
    // The window's own commands; the main frame's Logfile menu offers them too.
    static std::span<const COMMAND_TEXT> CommandTexts();
    // The main frame's Logfile menu, which is the window's context menu; null without a main frame.
    QMenu* FindContextMenu() const;

    // The role of an item that holds its LogType, and of its text without the time stamp.
    static constexpr int TYPE_ROLE = Qt::UserRole + 1;
    static constexpr int TEXT_ROLE = Qt::UserRole + 2;

protected:
    void contextMenuEvent(QContextMenuEvent* pEvent) override;

private:
    QIcon Icon(LogType nType);

    CCommandRegistry m_commands;
    QHash<unsigned, QIcon> m_icons;
    QTimer m_redraw;
    QString m_strFileName;
};

// The logfile window's frame: closing it only hides it, so its lines stay for the next showing.
class CLogfileFrame : public CMDIChildFrame
{
    Q_OBJECT

public:
    explicit CLogfileFrame(QWidget* pParent = nullptr);

protected:
    void closeEvent(QCloseEvent* pEvent) override;
};
