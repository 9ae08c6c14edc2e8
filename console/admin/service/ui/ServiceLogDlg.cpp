/*
 * Builds a read-only viewer for the log: a path field, a note label that stays hidden until it has
 * text, and a fixed-width text view without line wrap that takes the spare height. ShowLog fills
 * all three from a SERVICE_LOG_TEXT. It can be called again on a dialog that is already open to
 * replace the text.
 */
#include "console/admin/service/ui/ServiceLogDlg.h"

#include "console/admin/service/ServiceLogFile.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

CServiceLogDlg::CServiceLogDlg(QWidget* pParent) : QDialog(pParent)
{
    setObjectName(QStringLiteral("CServiceLogDlg"));
    setWindowTitle(QStringLiteral("Service Log"));
    auto* pLayout = new QVBoxLayout(this);
    m_pPath = new QLineEdit(this);
    m_pPath->setReadOnly(true);
    m_pPath->setAccessibleName(QStringLiteral("Log file"));
    pLayout->addWidget(m_pPath);
    m_pNote = new QLabel(this);
    m_pNote->setWordWrap(true);
    // Hidden until ShowLog is given a non-empty note.
    m_pNote->hide();
    pLayout->addWidget(m_pNote);
    m_pText = new QPlainTextEdit(this);
    m_pText->setReadOnly(true);
    m_pText->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_pText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_pText->setAccessibleName(QStringLiteral("Log text"));
    pLayout->addWidget(m_pText, 1);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pLayout->addWidget(pButtons);
    resize(640, 420);
}

void CServiceLogDlg::ShowLog(const QString& strPath, const SERVICE_LOG_TEXT& log)
{
    m_pPath->setText(strPath);
    // Shows the start of a long path rather than its end.
    m_pPath->setCursorPosition(0);
    m_pNote->setText(log.strNote);
    m_pNote->setVisible(!log.strNote.isEmpty());
    m_pText->setPlainText(log.strText);
    // The newest lines are at the end.
    m_pText->moveCursor(QTextCursor::End);
    show();
    raise();
    activateWindow();
    // Called after the dialog is shown, so that the scroll uses the view at the size it is shown.
    m_pText->ensureCursorVisible();
}
