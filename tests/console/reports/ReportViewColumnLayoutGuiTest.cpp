#include "console/reports/ReportView.h"

#include "Common/ClientSettings.h"
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/records/ui/ColumnLayoutDlg.h"
#include "console/ui/OwnListCtrl.h"
#include "console/ui/ReportListCtrl.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QStringList WINDOWS_DEFAULT_ON = {"From",   "Computer", "Logfile", "Generated",
                                        "Source", "Category", "ID",      "Text"};

class CReportViewColumnLayoutGuiTest : public CGuiTest
{
protected:
    void SetUp() override
    {
        CRegistry::GetInstance()->Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY),
                                       QStringLiteral("Volatile"));
        CClientSettings* pSettings = CClientSettings::GetInstance();
        for (const int nPlatform : {PLATFORM_ALL, PLATFORM_OTHER, PLATFORM_SNMP, PLATFORM_SYSLOG,
                                    PLATFORM_OPENVMS, PLATFORM_WINDOWS}) {
            pSettings->SetStringArray(CReportView::OnListName(nPlatform), {});
            pSettings->SetStringArray(CReportView::OrderListName(nPlatform), {});
        }
    }

    // Runs the view's command and works the dialog as a user would, once it shows.
    static void RunLayout(CReportView& view, const std::function<void(CColumnLayoutDlg&)>& work)
    {
        QTimer::singleShot(0, [work] {
            auto* pDlg = qobject_cast<CColumnLayoutDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(pDlg, nullptr);
            work(*pDlg);
        });
        view.OnColumnLayout();
    }
    static void Select(CColumnLayoutDlg& dlg, const QString& strTitle)
    {
        dlg.GetList()->SelectNone();
        dlg.GetList()->SelectByText(strTitle, 0);
    }
    static QStringList Stored(const QString& strName)
    {
        QStringList astrValues;
        CClientSettings::GetInstance()->GetStringArray(strName, astrValues);
        return astrValues;
    }
};

TEST_F(CReportViewColumnLayoutGuiTest, ViewFollowsTheLayoutAndStoresIt)
{
    CReportView view;
    view.resize(700, 300);
    view.OnInitialUpdate();
    view.SetPlatform(PLATFORM_WINDOWS);
    view.show();
    ASSERT_EQ(view.GetColumnTitles(), WINDOWS_DEFAULT_ON);
    view.GetList()->setColumnWidth(WINDOWS_DEFAULT_ON.indexOf(QStringLiteral("Generated")), 177);

    // "Text" to the front, "Computer" hidden, "Type" shown.
    RunLayout(view, [](CColumnLayoutDlg& dlg) {
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Windows: Column Layout"));
        Select(dlg, QStringLiteral("Text"));
        while (dlg.Button(CColumnLayoutDlg::IDC_UP)->isEnabled())
            dlg.Button(CColumnLayoutDlg::IDC_UP)->click();
        Select(dlg, QStringLiteral("Computer"));
        dlg.Button(CColumnLayoutDlg::IDC_HIDE)->click();
        Select(dlg, QStringLiteral("Type"));
        dlg.Button(CColumnLayoutDlg::IDC_SHOW)->click();
        dlg.accept();
    });
    const QStringList astrEdited = {"Text",   "From",     "Logfile", "Generated",
                                    "Source", "Category", "ID",      "Type"};
    EXPECT_EQ(view.GetColumnTitles(), astrEdited);
    EXPECT_EQ(view.GetKindState(PLATFORM_WINDOWS).astrOn, astrEdited);
    EXPECT_EQ(Stored(CReportView::OnListName(PLATFORM_WINDOWS)), astrEdited);
    const QStringList astrOrder = Stored(CReportView::OrderListName(PLATFORM_WINDOWS));
    EXPECT_EQ(astrOrder.size(), view.GetKindState(PLATFORM_WINDOWS).astrDefaultOrder.size());
    EXPECT_EQ(astrOrder.first(), QStringLiteral("Text"));
    // A column shown before keeps its width; a new one is at least as wide as its heading.
    EXPECT_EQ(view.GetList()->columnWidth(astrEdited.indexOf(QStringLiteral("Generated"))), 177);
    EXPECT_GT(view.GetList()->columnWidth(astrEdited.indexOf(QStringLiteral("Type"))), 0);
    Screenshot(&view, QStringLiteral("edited"));

    // Cancel after "Default" keeps the layout; "Default" and OK restore the kind's defaults.
    RunLayout(view, [](CColumnLayoutDlg& dlg) {
        dlg.Button(CColumnLayoutDlg::IDC_DEFAULT)->click();
        dlg.reject();
    });
    EXPECT_EQ(view.GetColumnTitles(), astrEdited);
    RunLayout(view, [](CColumnLayoutDlg& dlg) {
        dlg.Button(CColumnLayoutDlg::IDC_DEFAULT)->click();
        dlg.accept();
    });
    EXPECT_EQ(view.GetColumnTitles(), WINDOWS_DEFAULT_ON);
    EXPECT_EQ(Stored(CReportView::OnListName(PLATFORM_WINDOWS)), WINDOWS_DEFAULT_ON);

    // Another view of the kind starts from the stored layout.
    RunLayout(view, [](CColumnLayoutDlg& dlg) {
        Select(dlg, QStringLiteral("Generated"));
        dlg.Button(CColumnLayoutDlg::IDC_HIDE)->click();
        dlg.accept();
    });
    CReportView second;
    second.OnInitialUpdate();
    second.SetPlatform(PLATFORM_WINDOWS);
    EXPECT_EQ(second.GetColumnTitles(), view.GetColumnTitles());
    EXPECT_FALSE(second.GetColumnTitles().contains(QStringLiteral("Generated")));
}

} // namespace
