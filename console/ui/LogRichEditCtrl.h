// A log of a window's own messages (the agents window, the interactive poll): one line per
// message, without time stamp, with the picture of its LogType in front, optionally bold. The
// context menu erases the log or saves it as rich text.
#pragma once

#include "Common/ActivityLog.h"
#include "Common/Format.h"
#include "platform/win32/Win32Types.h"

#include <QTextCharFormat>
#include <QTextEdit>

// The picture (bitmap resource) of a line type; the information picture for unknown types.
unsigned LogTypeBitmap(LogType nType);

class CLogRichEditCtrl : public QTextEdit
{
    Q_OBJECT

public:
    explicit CLogRichEditCtrl(QWidget* pParent = nullptr);

    // Sets the formats (Courier 10 points, and bold) and makes the plain one the default.
    void InitFormats();

    // Formats the line like printf and appends it as it is (blanks and all).
    template <typename... Args>
    void AddLine(LogType nType, CFormatString<std::type_identity_t<Args>...> format, const Args&... args)
    {
        AddText(nType, ::Format<Args...>(format, args...), false);
    }
    template <typename... Args>
    void AddLineBold(LogType nType, CFormatString<std::type_identity_t<Args>...> format, const Args&... args)
    {
        AddText(nType, ::Format<Args...>(format, args...), true);
    }
    // A ready text, never used as a format.
    void AddText(LogType nType, const QString& strText, bool bBold);

    // Asks for a file (at first "TarvexVantrelLogfile.rtf" in the documents folder) and writes the
    // log there as rich text; then notes the save in the log.
    void SaveToFile();
    void OnErase();

    // The texts of the lines, oldest first.
    QStringList Lines() const;
    // The picture in front of each line.
    QList<unsigned> Pictures() const;
    const QString& GetFileName() const { return m_strFileName; }

    // Set by an owner that shows progress line by line: each line is painted at once.
    BOOL m_bRedrawNow = FALSE;

protected:
    void contextMenuEvent(QContextMenuEvent* pEvent) override;

private:
    void InsertIcon(unsigned nBitmap);

    QTextCharFormat m_cfBold;
    QTextCharFormat m_cfDefault;
    QString m_strFileName;
};
