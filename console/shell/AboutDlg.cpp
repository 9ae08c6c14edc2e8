#include "console/shell/AboutDlg.h"

#include "Common/Format.h"
#include "Common/VersionInfo.h"
#include "console/shell/HelpLinks.h"
#include "console/shell/VantrelConsoleApp.h"
#include "console/ui/ControlIds.h"
#include "console/ui/ResourceImages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Resource number of the picture; when LoadBitmapResource gives a null image, the box is laid out
// without it.
constexpr unsigned IDB_ABOUT = 638;

// Adds a word-wrapped label that can be selected with the mouse and returns it; an nID of 0 leaves
// the label without a control id.
QLabel* AddText(QWidget* pParent, QBoxLayout* pLayout, int nWidth, const QString& strText, int nID)
{
    auto* pLabel = new QLabel(strText, pParent);
    pLabel->setWordWrap(true);
    pLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Wrapped texts need a width before the box can find its height.
    pLabel->setMinimumWidth(nWidth);
    if (nID != 0)
        ControlId::Set(pLabel, nID);
    pLayout->addWidget(pLabel);
    return pLabel;
}

} // namespace

CAboutDlg::CAboutDlg(QWidget* pParent) : QDialog(pParent)
{
    setObjectName(QStringLiteral("CAboutDlg"));
    const CVersionInfo version;
    m_strBuildDate = Format("Build date: %s", version.GetBuildDate());
    m_strCopyright = version.GetLegalCopyright();
    m_strWarning = QStringLiteral(
        "Warning: this program is protected by copyright law and international treaties. Copying or "
        "passing on this program or any part of it without permission may lead to civil and criminal "
        "penalties.");

    auto* pLayout = new QVBoxLayout(this);
    auto* pTop = new QHBoxLayout;
    auto* pTexts = new QVBoxLayout;
    // The three top texts share a minimum width of 260, so the column keeps its width beside the
    // picture; the trademark line gets no id.
    AddText(this, pTexts, 260, m_strBuildDate, IDC_BUILD_DATE);
    AddText(this, pTexts, 260, m_strCopyright, IDC_COPYRIGHT);
    AddText(this, pTexts, 260,
            QStringLiteral(
                "All other product and company names may be the trademarks of their respective owners."),
            0);
    pTexts->addStretch(1);
    pTop->addLayout(pTexts, 1);
    const QImage picture = LoadBitmapResource(IDB_ABOUT);
    if (!picture.isNull()) {
        auto* pPicture = new QLabel(this);
        pPicture->setPixmap(QPixmap::fromImage(picture));
        // The picture is added with no stretch and kept at the top right, so the text column,
        // added with stretch 1, takes any extra width.
        pTop->addWidget(pPicture, 0, Qt::AlignTop | Qt::AlignRight);
    }
    pLayout->addLayout(pTop);
    // The warning spans the whole box below the top row, with the wider minimum of 420.
    AddText(this, pLayout, 420, m_strWarning, IDC_WARNING);

    auto* pButtons = new QHBoxLayout;
    auto* pOk = new QPushButton(QStringLiteral("OK"), this);
    pOk->setDefault(true);
    // OK has control id 1 and is the default button; the website button turns auto-default off, so
    // Enter still presses OK while that button has focus.
    ControlId::Set(pOk, 1);
    m_pWebsite = new QPushButton(QStringLiteral("&Tarvex"), this);
    m_pWebsite->setAutoDefault(false);
    ControlId::Set(m_pWebsite, IDC_WEBSITE);
    pButtons->addWidget(pOk);
    pButtons->addWidget(m_pWebsite);
    pButtons->addStretch(1);
    pLayout->addLayout(pButtons);
    connect(pOk, &QPushButton::clicked, this, &CAboutDlg::accept);
    connect(m_pWebsite, &QPushButton::clicked, this, &CAboutDlg::OnWebsite);

    setWindowTitle(CaptionText());
    // The box is sized to its laid-out contents once the caption is set.
    adjustSize();
}

QString CAboutDlg::CaptionText()
{
    const CVersionInfo version;
    const QString strSpecial = version.GetSpecialBuild();
    // Example: product "Console", version "5.1", special build "beta" and build 42 give "Console
    // v5.1 beta build 42"; with no special build, both the blank and the text are empty, giving
    // "Console v5.1 build 42".
    return Format("%s v%s%s%s build %u", version.GetProductName(), version.GetProductVersion(),
                  strSpecial.isEmpty() ? QString() : QStringLiteral(" "), strSpecial,
                  version.GetBuildNumber());
}

void CAboutDlg::OnWebsite()
{
    // Hands the home page address to the application's ShellOpen, with the box as parent.
    GetTheApp()->ShellOpen(QString::fromUtf16(WebAddresses::HOME_PAGE), this);
}
