/*
 * Builds the Forward To dialog: an address field, a port field that starts at
 * CForwardTargets::DEFAULT_PORT, a line for the reason and OK and Cancel buttons. Each text change
 * in either field runs CForwardTargets::CheckTarget. A returned reason disables OK and is shown in
 * that line; no reason enables OK and empties the line. accept runs the same check again before it
 * ends the dialog, and GetTarget passes both texts to CForwardTargets::Trimmed.
 */
#include "console/admin/service/ui/ForwardToDlg.h"

#include "Common/Format.h"
#include "console/ui/ControlIds.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

CForwardToDlg::CForwardToDlg(QWidget* pParent) : CBaseDialog(IDD, pParent)
{
    SetResizable(FALSE);
    SetGeometryKept(FALSE);
    setObjectName(QStringLiteral("CForwardToDlg"));
    setWindowTitle(QStringLiteral("Forward To"));

    auto* pLayout = new QVBoxLayout(this);
    auto* pText = new QLabel(
        QStringLiteral("Enter the agent address in dotted form (a.b.c.d) or by name, then press 'OK'."),
        this);
    pText->setWordWrap(true);
    pLayout->addWidget(pText);

    auto* pForm = new QFormLayout;
    m_pAddress = new QLineEdit(this);
    ControlId::Set(m_pAddress, IDC_ADDRESS);
    m_pAddress->setMinimumWidth(260);
    auto* pAddressLabel = new QLabel(QStringLiteral("&Address:"), this);
    pAddressLabel->setBuddy(m_pAddress);
    pForm->addRow(pAddressLabel, m_pAddress);

    m_pPort = new QLineEdit(Format("%u", CForwardTargets::DEFAULT_PORT), this);
    ControlId::Set(m_pPort, IDC_PORT);
    // Five digits are enough for 65535. The validator lets only digits through, but an empty text,
    // 0 and numbers such as 70000 still pass it, so CheckTarget has to judge the port.
    m_pPort->setMaxLength(5);
    m_pPort->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    auto* pPortRow = new QHBoxLayout;
    pPortRow->addWidget(m_pPort);
    pPortRow->addWidget(new QLabel(Format("Default port is %u", CForwardTargets::DEFAULT_PORT), this));
    pPortRow->addStretch();
    auto* pPortLabel = new QLabel(QStringLiteral("&Port:"), this);
    pPortLabel->setBuddy(m_pPort);
    pForm->addRow(pPortLabel, pPortRow);
    pLayout->addLayout(pForm);

    m_pReason = new QLabel(this);
    m_pReason->setWordWrap(true);
    pLayout->addWidget(m_pReason);

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_pOk = pButtons->button(QDialogButtonBox::Ok);
    m_pOk->setDefault(true);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CForwardToDlg::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CForwardToDlg::reject);
    pLayout->addWidget(pButtons);

    connect(m_pAddress, &QLineEdit::textChanged, this, &CForwardToDlg::OnChangeFields);
    connect(m_pPort, &QLineEdit::textChanged, this, &CForwardToDlg::OnChangeFields);
    // Run once before the dialog is shown, so that OK and the reason already match the starting
    // fields. The address starts empty, so OK starts disabled.
    OnChangeFields();
}

FORWARD_TARGET CForwardToDlg::GetTarget() const
{
    return CForwardTargets::Trimmed(m_pAddress->text(), m_pPort->text());
}

void CForwardToDlg::OnChangeFields()
{
    const std::optional<QString> reason = CForwardTargets::CheckTarget(m_pAddress->text(), m_pPort->text());
    // An empty optional means the fields can be taken as they are.
    m_pOk->setEnabled(!reason);
    m_pReason->setText(reason.value_or(QString()));
}

void CForwardToDlg::accept()
{
    // accept is a public slot and can be called while OK is disabled, so the fields are checked
    // again here. If there is a reason, the dialog stays open.
    if (CForwardTargets::CheckTarget(m_pAddress->text(), m_pPort->text()))
        return;
    CBaseDialog::accept();
}
