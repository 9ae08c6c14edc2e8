// The console's own read-only viewer of the collector service's log: the path, a note when only
// the end of a large log is shown, and the text as plain text, scrolled to its newest lines. The
// log is never handed to another program.
#pragma once

#include <QDialog>

struct SERVICE_LOG_TEXT;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

class CServiceLogDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CServiceLogDlg(QWidget* pParent);

    // Shows the text (again) and brings the viewer to the front.
    void ShowLog(const QString& strPath, const SERVICE_LOG_TEXT& log);

    QLineEdit* GetPathEdit() const { return m_pPath; }
    QLabel* GetNoteLabel() const { return m_pNote; }
    QPlainTextEdit* GetTextView() const { return m_pText; }

private:
    QLineEdit* m_pPath;
    QLabel* m_pNote;
    QPlainTextEdit* m_pText;
};
