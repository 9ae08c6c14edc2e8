/*
 * A Customize dialog with two tabs, a checkable list of toolbars and the help page, above OK and
 * Cancel. Load fills the list from the bars and keeps them. Store writes the check marks back as
 * bar visibility, pairing list entry i with bar i, so it relies on the list still being in the
 * order Load built.
 */
#include "console/shell/CustomizeDialog.h"

#include "console/shell/CustomisePageHelp.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

CCustomizeDialog::CCustomizeDialog(QWidget* pParent) : QDialog(pParent), m_pBars(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("Customize"));
    auto* pLayout = new QVBoxLayout(this);
    auto* pPages = new QTabWidget(this);
    auto* pBarsPage = new QWidget(pPages);
    auto* pBarsLayout = new QVBoxLayout(pBarsPage);
    auto* pLabel = new QLabel(QStringLiteral("Tool&bars:"), pBarsPage);
    // The buddy lets Alt+B move the focus to the list.
    pLabel->setBuddy(m_pBars);
    m_pBars->setAccessibleName(QStringLiteral("Toolbars"));
    pBarsLayout->addWidget(pLabel);
    pBarsLayout->addWidget(m_pBars);
    pPages->addTab(pBarsPage, QStringLiteral("Toolbars"));
    pPages->addTab(new CCustomisePageHelp(pPages), QStringLiteral("Help"));
    pLayout->addWidget(pPages);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pLayout->addWidget(pButtons);
}

void CCustomizeDialog::Load(const QList<QToolBar*>& apBars)
{
    // The bars are kept for Store, and the list is cleared so that a second Load replaces the
    // entries instead of appending to them.
    m_apBars = apBars;
    m_pBars->clear();
    for (const QToolBar* pBar : apBars) {
        auto* pItem = new QListWidgetItem(pBar->windowTitle(), m_pBars);
        pItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        // isVisibleTo the bar's parent asks whether the bar would show if that parent did, so the
        // check mark follows the bar's own state even while its window is off screen.
        pItem->setCheckState(pBar->isVisibleTo(pBar->parentWidget()) ? Qt::Checked : Qt::Unchecked);
    }
}

void CCustomizeDialog::Store() const
{
    // Stops at the shorter of the two lists, so a list that changed after Load never indexes past
    // either.
    for (int i = 0; i < m_apBars.size() && i < m_pBars->count(); ++i)
        m_apBars[i]->setVisible(m_pBars->item(i)->checkState() == Qt::Checked);
}
