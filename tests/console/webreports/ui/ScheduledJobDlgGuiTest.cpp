/*
 * Tests the scheduled-job properties dialog that the Schedule page's Modify opens, working against
 * a fake crontab. The table is seeded with one line of the user's own, then the job's comment
 * lines, then the job at 01:00 every day. ModifyWith starts a zero-delay timer before OnEdit, so
 * the timer fires inside the dialog's modal loop and the test drives whatever CScheduledJobDlg is
 * modal at that moment. Afterwards the test reads the table back and the job info parsed from it.
 * The dialog is installed in the constructor and cleared in the destructor, so it serves only the
 * current test.
 */
#include "console/webreports/ui/ScheduledJobDlg.h"

#include "console/webreports/ScheduledTask.h"

#include "tests/support/FakeCrontab.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>

#include <functional>

namespace {

const QString JOB = QString::fromUtf16(CWebReportSchedule::JOB_NAME);
const QString COMMAND = QStringLiteral("cd '/opt/tarvex/bin' && exec '/opt/tarvex/bin/Vantrel Console' "
                                       "'-web_reports' #tarvex-job:") +
                        JOB;
const QByteArray OTHERS = "# the user's own\n*/5 * * * * /usr/bin/backup --quiet\n";
// The job's comment, as "Set" writes it above the job's line.
const QString COMMENT_LINES =
    QStringLiteral("#tarvex-comment: Generate Tarvex's corvane web reports.\n"
                   "#tarvex-comment: More info: https://www.tarvex.example/corvane/\n");

// Modify of the web-report job (the Schedule page's button) over the crontab backend, with the
// console's properties dialog.
class CScheduledJobDlgGuiTest : public CGuiTest
{
protected:
    CScheduledJobDlgGuiTest()
    {
        CScheduledJobDlg::Install();
        // "0 1 * * *" means 01:00 on every day, so the first Modify expects QTime(1, 0) with all
        // seven day boxes ticked.
        m_crontab.SetTable(OTHERS + (COMMENT_LINES + "0 1 * * * " + COMMAND + u'\n').toLocal8Bit());
    }
    // Clearing the properties dialog here undoes Install, so no later test uses this dialog by
    // accident.
    ~CScheduledJobDlgGuiTest() override { CScheduledTask::SetPropertiesDialog({}); }

    // Runs Modify while drive works the dialog it shows; false when no dialog was shown.
    static bool ModifyWith(const std::function<void(CScheduledJobDlg&)>& drive)
    {
        bool bShown = false;
        QTimer timer;
        timer.setSingleShot(true);
        // The slot runs only once a modal loop is spinning; if no CScheduledJobDlg is the active
        // modal widget, bShown stays false and drive is never called.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (auto* pDlg = qobject_cast<CScheduledJobDlg*>(QApplication::activeModalWidget())) {
                bShown = true;
                drive(*pDlg);
            }
        });
        timer.start(0);
        // OnEdit blocks in the dialog's modal loop until drive closes it with OK, Cancel or
        // reject; the timer must already be started for the slot to fire inside that loop.
        CWebReportSchedule::OnEdit(nullptr);
        ProcessPostedEvents();
        return bShown;
    }

    QString Table() const { return QString::fromLocal8Bit(m_crontab.Table()); }
    // The expected table keeps the other user's lines first and the job's comment lines directly
    // above the job's line, as Set writes them.
    static QString TableWith(const QString& strLine)
    {
        return QString::fromLocal8Bit(OTHERS) + COMMENT_LINES + strLine + u'\n';
    }

    static SCHEDULED_JOB_INFO Info()
    {
        SCHEDULED_JOB_INFO info;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void.
        EXPECT_TRUE(CWebReportSchedule::GetJobInfo(JOB, info)) << info.strError.toStdString();
        return info;
    }

    CFakeCrontab m_crontab;
};

TEST_F(CScheduledJobDlgGuiTest, ModifyShowsTheJobAndWritesTheChangedTimeAndDays)
{
    ASSERT_TRUE(ModifyWith([this](CScheduledJobDlg& dlg) {
        EXPECT_EQ(dlg.windowTitle(), JOB);
        EXPECT_EQ(dlg.GetTimeEdit()->time(), QTime(1, 0));
        for (int nDay = Qt::Monday; nDay <= Qt::Sunday; ++nDay)
            EXPECT_TRUE(dlg.GetDayBox(nDay)->isChecked()) << nDay;
        EXPECT_TRUE(dlg.GetEnabledBox()->isChecked());
        EXPECT_EQ(dlg.GetCommandLineEdit()->text(), "'/opt/tarvex/bin/Vantrel Console' -web_reports");
        EXPECT_TRUE(dlg.GetCommandLineEdit()->isReadOnly());
        EXPECT_EQ(dlg.GetWorkingFolderEdit()->text(), "/opt/tarvex/bin");
        EXPECT_TRUE(dlg.GetWorkingFolderEdit()->isReadOnly());
        EXPECT_EQ(dlg.GetCommentEdit()->toPlainText(), QString::fromUtf16(CWebReportSchedule::JOB_COMMENT));
        EXPECT_TRUE(dlg.GetCommentEdit()->isReadOnly());

        dlg.GetTimeEdit()->setTime(QTime(2, 30));
        dlg.GetDayBox(Qt::Saturday)->click();
        dlg.GetDayBox(Qt::Sunday)->click();
        Screenshot(&dlg);
        dlg.GetOkButton()->click();
    }));
    // Traced: 02:30 gives the fields "30 2", and clearing Saturday and Sunday leaves cron days 1
    // to 5, Monday to Friday.
    EXPECT_EQ(Table(), TableWith("30 2 * * 1,2,3,4,5 " + COMMAND));
    const SCHEDULED_JOB_INFO info = Info();
    EXPECT_EQ(info.strStatus, "Ready");
    ASSERT_EQ(info.astrTriggers.size(), 1);
    EXPECT_TRUE(info.astrTriggers[0].endsWith(" every Mon, Tue, Wed, Thu, Fri"))
        << info.astrTriggers[0].toStdString();
    // A valid change must go through without raising any prompt.
    EXPECT_TRUE(Prompter().Prompts().isEmpty());

    // Shown again, the dialog holds what the table now holds; Cancel writes nothing.
    const QString strBefore = Table();
    ASSERT_TRUE(ModifyWith([](CScheduledJobDlg& dlg) {
        EXPECT_EQ(dlg.GetTimeEdit()->time(), QTime(2, 30));
        EXPECT_FALSE(dlg.GetDayBox(Qt::Sunday)->isChecked());
        dlg.GetTimeEdit()->setTime(QTime(5, 0));
        // The time was changed to 05:00 before reject, so an unchanged table proves Cancel
        // discards edits.
        dlg.reject();
    }));
    EXPECT_EQ(Table(), strBefore);
}

TEST_F(CScheduledJobDlgGuiTest, NoDayIsRefusedAndAClearedSwitchDisablesTheJob)
{
    ASSERT_TRUE(ModifyWith([this](CScheduledJobDlg& dlg) {
        // Clicking every box clears all seven days, which OK must refuse.
        for (int nDay = Qt::Monday; nDay <= Qt::Sunday; ++nDay)
            dlg.GetDayBox(nDay)->click();
        dlg.GetOkButton()->click();
        // Said, and the dialog stays for another choice.
        ASSERT_EQ(Prompter().Prompts().size(), 1);
        EXPECT_EQ(Prompter().Prompts()[0].strText,
                  "Tick at least one day. To stop the task without deleting it, clear \"Enabled\".");
        EXPECT_EQ(Prompter().Prompts()[0].strCaption, JOB);
        EXPECT_TRUE(dlg.isVisible());

        dlg.GetDayBox(Qt::Sunday)->click();
        dlg.GetEnabledBox()->click();
        Screenshot(&dlg);
        dlg.GetOkButton()->click();
    }));
    // With only Sunday ticked the day field is cron's 0; a disabled job is written as its line
    // commented out with "# ", and its status reads "Disabled".
    EXPECT_EQ(Table(), TableWith("# 0 1 * * 0 " + COMMAND));
    EXPECT_EQ(Info().strStatus, "Disabled");
}

} // namespace
