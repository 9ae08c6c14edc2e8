/*
 * The Add Agents dialog: one line edit whose OK button is enabled while the text holds any
 * non-blank character. On acceptance the text is split by ParseAgentEntries into m_astrAgents,
 * which is set only when the dialog is accepted.
 */
#include "console/admin/agents/ui/AddAgentsDlg.h"

#include "console/admin/agents/AgentRows.h"
#include "console/ui/ControlIds.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CAddAgentsDlg::CAddAgentsDlg(QWidget* pParent) : CBaseDialog(IDD, pParent)
{
    SetResizable(FALSE);
    SetGeometryKept(FALSE);
    setObjectName(QStringLiteral("CAddAgentsDlg"));
    setWindowTitle(QStringLiteral("Add Agents"));

    auto* pLayout = new QVBoxLayout(this);
    auto* pText =
        new QLabel(QStringLiteral("Enter the agent address in dotted form (a.b.c.d) or by name, then "
                                  "press 'OK'.\n\nSeparate agents addresses with a comma."),
                   this);
    pText->setTextFormat(Qt::PlainText);
    pText->setWordWrap(true);
    pLayout->addWidget(pText);

    m_pEdit = new QLineEdit(this);
    ControlId::Set(m_pEdit, IDC_AGENTS);
    m_pEdit->setAccessibleName(QStringLiteral("Agents"));
    m_pEdit->setMinimumWidth(360);
    pText->setBuddy(m_pEdit);
    pLayout->addWidget(m_pEdit);

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_pOk = pButtons->button(QDialogButtonBox::Ok);
    m_pOk->setDefault(true);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CAddAgentsDlg::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CAddAgentsDlg::reject);
    pLayout->addWidget(pButtons);

    connect(m_pEdit, &QLineEdit::textChanged, this, &CAddAgentsDlg::OnChangeAgents);
    // Run once so OK starts disabled for the empty edit.
    OnChangeAgents();
}

void CAddAgentsDlg::OnChangeAgents()
{
    // Any non-blank character, a lone comma too: OK then adds what the text names, maybe nothing.
    m_pOk->setEnabled(!m_pEdit->text().trimmed().isEmpty());
}

void CAddAgentsDlg::accept()
{
    // Enter reaches here even while OK is off.
    if (!m_pOk->isEnabled())
        return;
    // A text of commas only gives an empty list, yet the dialog still closes as accepted.
    m_astrAgents = ParseAgentEntries(m_pEdit->text());
    CBaseDialog::accept();
}
