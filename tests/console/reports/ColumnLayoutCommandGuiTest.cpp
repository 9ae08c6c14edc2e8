// The main frame's "Layout" command reaches the report window in front.
#include "console/reports/ReportFrame.h"
#include "console/reports/ReportView.h"

#include "Common/ClientSettings.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/records/ui/ColumnLayoutDlg.h"
#include "console/shell/MainFrame.h"
#include "console/ui/OwnListCtrl.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class CColumnLayoutCommandGuiTest : public CGuiTest
{
protected:
    // Opens the registry under the product key and empties the saved shown-column and order lists
    // for PLATFORM_ALL. That way, no stored layout changes the columns the test reads.
    void SetUp() override
    {
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        CClientSettings::GetInstance()->SetStringArray(CReportView::OnListName(PLATFORM_ALL), {});
        CClientSettings::GetInstance()->SetStringArray(CReportView::OrderListName(PLATFORM_ALL), {});
    }
};

TEST_F(CColumnLayoutCommandGuiTest, LayoutCommandOpensTheDialogOfTheReportWindowInFront)
{
    CMainFrame frame;
    ASSERT_TRUE(frame.OnCreate());
    frame.resize(800, 600);
    frame.show();
    QAction* pLayout = frame.GetCommands().Action(ID_VIEW_COLUMN_LAYOUT);
    ASSERT_NE(pLayout, nullptr);
    EXPECT_EQ(pLayout->statusTip(), QStringLiteral("Select a new column layout"));
    EXPECT_EQ(pLayout->toolTip(), QStringLiteral("Select Column Layout"));
    frame.GetCommands().UpdateAll();
    // With no report window in front, the command is disabled.
    EXPECT_FALSE(pLayout->isEnabled());

    auto* pReport = new CReportFrame;
    QMdiSubWindow* pChild = frame.GetMdiArea()->addSubWindow(pReport);
    pChild->showMaximized();
    frame.GetMdiArea()->setActiveSubWindow(pChild);
    // Posted events run first, so the activation reaches the frame before the commands are
    // updated.
    ProcessPostedEvents();
    frame.GetCommands().UpdateAll();
    ASSERT_TRUE(pLayout->isEnabled());

    QString strCaption;
    // The dialog is modal, so trigger() blocks in its event loop. This zero-time shot runs inside
    // that loop, finds the dialog as the active modal widget, hides From and accepts.
    QTimer::singleShot(0, [&] {
        auto* pDlg = qobject_cast<CColumnLayoutDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(pDlg, nullptr);
        strCaption = pDlg->windowTitle();
        Screenshot(pDlg, QStringLiteral("dialog"));
        pDlg->GetList()->SelectByText(QStringLiteral("From"), 0);
        pDlg->Button(CColumnLayoutDlg::IDC_HIDE)->click();
        pDlg->accept();
    });
    // Titles before the command; after hiding From, the view must show the others in the same
    // order.
    const QStringList astrBefore = pReport->GetView()->GetColumnTitles();
    pLayout->trigger();
    EXPECT_EQ(strCaption, QStringLiteral("All Data: Column Layout"));
    ASSERT_EQ(astrBefore.first(), QStringLiteral("From"));
    EXPECT_EQ(pReport->GetView()->GetColumnTitles(), astrBefore.mid(1));
}

} // namespace
