/*
 * Lays out the Help page of the Customize sheet. A read-only rich text box is filled from a text
 * resource, and below it a Help button sits beside a label that gives the button face colour as
 * RGB numbers. The label's text is worked out once, in the constructor's initializer, from the
 * palette the widget has at that moment.
 */
#include "console/shell/CustomisePageHelp.h"

#include "Common/Format.h"
#include "console/ui/ControlIds.h"
#include "console/ui/OwnRichEditCtrl.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

CCustomisePageHelp::CCustomisePageHelp(QWidget* pParent)
    : QWidget(pParent), m_strTransparent(TransparentText(palette().color(QPalette::Button)))
{
    setObjectName(QStringLiteral("CCustomisePageHelp"));
    setWindowTitle(QStringLiteral("Help"));
    auto* pLayout = new QVBoxLayout(this);
    m_pText = new COwnRichEditCtrl(this);
    m_pText->setReadOnly(true);
    ControlId::Set(m_pText, IDC_TEXT);
    pLayout->addWidget(m_pText, 1);
    auto* pRow = new QHBoxLayout;
    auto* pHelp = new QPushButton(QStringLiteral("&Help"), this);
    ControlId::Set(pHelp, IDC_HELP);
    auto* pTransparent = new QLabel(m_strTransparent, this);
    ControlId::Set(pTransparent, IDC_TRANSPARENT);
    pRow->addWidget(pHelp);
    // The colour label takes the row's spare width, and the Help button keeps its own size.
    pRow->addWidget(pTransparent, 1);
    pLayout->addLayout(pRow);
    connect(pHelp, &QPushButton::clicked, this, &CCustomisePageHelp::OnHelp);
    m_pText->LoadTextResource(IDR_HELP_TEXT);
}

QString CCustomisePageHelp::TransparentText(const QColor& crButtonFace)
{
    // Example: a button face of red 240, green 240 and blue 240 gives "Transparent RGB =
    // 240,240,240".
    return Format("Transparent RGB = %d,%d,%d", crButtonFace.red(), crButtonFace.green(),
                  crButtonFace.blue());
}

void CCustomisePageHelp::OnHelp()
{
    m_pText->SaveAsRtf();
}
