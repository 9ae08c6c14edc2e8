// The test-message dialogs: opened from the real main frame's Tools menu, their events read back
// from the test root's Application log, their datagrams received on a loopback UDP port.
#include "console/admin/databases/ui/ActiveDSNsPane.h"
#include "console/admin/testmessages/SyslogTestMessage.h"
#include "console/admin/testmessages/TestEvents.h"
#include "console/admin/testmessages/ui/AddEvent.h"
#include "console/admin/testmessages/ui/AddSyslog.h"
#include "console/shell/MainFrame.h"
#include "console/shell/VantrelConsoleApp.h"

#include "Common/ClientSettings.h"
#include "Common/EventSource.h"
#include "console/ui/OwnControls.h"
#include "platform/hosts/HostModel.h"
#include "platform/net/Socket.h"
#include "platform/registry/RegKey.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/EventLogs.h"
#include "tests/support/FakeClock.h"
#include "tests/support/GuiTest.h"
#include "tests/support/LocaleScope.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TableResolver.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSysInfo>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The constructor discards captured log entries held from earlier, and replaces CAddEvent's pause
// so each requested delay is recorded in m_anPauses instead of waited out. The destructor puts
// back the default pause and the standard syslog port, because CUdpCollector redirects CAddSyslog
// to its own port.
class CTestMessagesGuiTest : public CGuiTest
{
protected:
    CTestMessagesGuiTest()
    {
        CCapturedLog::DiscardHeld();
        CAddEvent::SetPause([this](int nMilliseconds) { m_anPauses.append(nMilliseconds); });
    }
    ~CTestMessagesGuiTest() override
    {
        CAddEvent::SetPause({});
        CAddSyslog::SetPort(SYSLOG_PORT);
    }

    // Reads the local computer's Application log in log order and keeps only the records whose
    // source is the console's event source.
    static std::vector<EventLogRecord> TestEvents()
    {
        std::vector<EventLogRecord> records;
        for (const EventLogRecord& record :
             ReadEventLog(QStringLiteral("."), QStringLiteral("Application"))) {
            if (record.strSource == QString::fromUtf16(EVENT_SOURCE_CONSOLE))
                records.push_back(record);
        }
        return records;
    }

    // Each pause in milliseconds that CAddEvent asked for, in the order asked.
    QList<int> m_anPauses;
};

// A collector on a loopback port, reading datagrams.
class CUdpCollector
{
public:
    CUdpCollector()
    {
        m_socket = CreateUdpSocket();
        const int nTimeoutMs = 10000;
        SetSocketOption(m_socket, SocketOption::ReceiveTimeout, &nTimeoutMs, sizeof(nTimeoutMs));
        EXPECT_EQ(BindSocket(m_socket, IPV4_LOOPBACK, 0), 0);
        // Points CAddSyslog at this socket's port, so the dialogs send here rather than to the
        // standard port; the fixture's destructor resets it.
        CAddSyslog::SetPort(GetLocalPort(m_socket).value_or(0));
    }
    ~CUdpCollector() { CloseSocket(m_socket); }
    QByteArray Receive() const
    {
        char buffer[8192];
        const int nRead = ReceiveSocket(m_socket, buffer, sizeof(buffer));
        return nRead > 0 ? QByteArray(buffer, nRead) : QByteArray();
    }

private:
    SOCKET m_socket = INVALID_SOCKET;
};

// Builds the real application and finds the Tools menu by its "&Tools" text; each case then checks
// the command's place in that menu, its text and status tip, and which dialog it opens.
TEST_F(CTestMessagesGuiTest, ToolsMenuOpensBothDialogs)
{
    CVantrelConsoleApp app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* pFrame = app.GetMainFrame();
    QMenu* pTools = nullptr;
    for (QAction* pMenu : pFrame->menuBar()->actions()) {
        if (pMenu->text() == "&Tools")
            pTools = pMenu->menu();
    }
    ASSERT_NE(pTools, nullptr);
    struct
    {
        quint32 nID;
        const char* pszText;
        const char* pszPrompt;
        const char* pszClass;
        const char* pszPicture;
    } const CASES[] = {
        {ID_ADD_EVENT_LOG_RECORD, "Add E&vent Log Record",
         "Add entry to the Windows event log on this system", "CAddEvent", "AddEvent"},
        {ID_ADD_SYSLOG_RECORD, "Add &Syslog Record", "Add an entry to the pellion service on this system",
         "CAddSyslog", "AddSyslog"},
    };
    for (const auto& c : CASES) {
        QAction* pAction = pFrame->GetCommands().Action(c.nID);
        ASSERT_NE(pAction, nullptr);
        EXPECT_TRUE(pTools->actions().contains(pAction)) << c.pszText;
        EXPECT_EQ(pAction->text(), c.pszText);
        EXPECT_EQ(pAction->statusTip(), c.pszPrompt);
        QString strOpened;
        // Queued before trigger(), which does not return until the modal dialog closes; the lambda
        // records the dialog's class, takes its picture and closes it so trigger() can return.
        QTimer::singleShot(0, [&] {
            QWidget* pModal = QApplication::activeModalWidget();
            // With no modal widget strOpened stays empty and the class check below fails.
            if (!pModal)
                return;
            strOpened = QString::fromLatin1(pModal->metaObject()->className());
            Screenshot(pModal, QString::fromUtf8(c.pszPicture));
            pModal->close();
        });
        pAction->trigger();
        EXPECT_EQ(strOpened, c.pszClass);
    }
}

TEST_F(CTestMessagesGuiTest, AddEventWritesEachTypeWithItsDataIntoTheApplicationLog)
{
    // Registers this computer with an Application log, which the dialog writes into and TestEvents
    // reads.
    AddComputerWithLogs(QStringLiteral("."), {QStringLiteral("Application")});
    CAddEvent dlg(nullptr);
    dlg.show();
    // Defaults of a dialog with no stored choices: the first type, no data, one entry.
    EXPECT_EQ(dlg.GetMessageEdit()->text(), "Enter message here");
    EXPECT_TRUE(dlg.GetTypeButton(0)->isChecked());
    EXPECT_EQ(dlg.GetDataCombo()->currentText(), "0");
    EXPECT_EQ(dlg.GetRepeatCombo()->currentText(), "1");

    // Each type with another data size; the message is data, never a format.
    const int anSizes[6] = {0, 10, 100, 1000, 10000, 100000};
    // Each pass picks type i and data entry i, whose size is anSizes[i]; the message holds "%s"
    // and "%n" and ends in two spaces, which are not stored.
    for (int i = 0; i < 6; ++i) {
        dlg.GetTypeButton(i)->setChecked(true);
        dlg.GetMessageEdit()->setText(
            QStringLiteral("Test %1 %s <b>%n</b>  ").replace("%1", QString::number(i)));
        dlg.GetDataCombo()->setCurrentIndex(i);
        ASSERT_TRUE(dlg.GetOkButton()->isEnabled());
        dlg.GetOkButton()->click();
        // OK writes without closing the dialog, so the next pass uses the same one.
        EXPECT_TRUE(dlg.isVisible()) << "the dialog stays open";
    }
    EXPECT_TRUE(Prompter().Prompts().isEmpty());
    const std::vector<EventLogRecord> records = TestEvents();
    ASSERT_EQ(records.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].nEventType, TEST_EVENT_TYPES[i]);
        EXPECT_EQ(records[i].nEventCategory, 1);
        EXPECT_EQ(records[i].nEventId, 1u);
        EXPECT_EQ(records[i].astrStrings,
                  QStringList{QStringLiteral("Test %1 %s <b>%n</b>").replace("%1", QString::number(i))});
        // The data is TestEventData of the chosen size; for the largest, byte 99999 holds 99999 %
        // 256 = 159.
        EXPECT_EQ(records[i].data, TestEventData(DWORD(anSizes[i])));
    }
    EXPECT_EQ(records[5].data.size(), 100000);
    EXPECT_EQ(static_cast<unsigned char>(records[5].data[99999]), 99999 % 256);
    EXPECT_EQ(TEST_EVENT_TYPES[0], 0);
    EXPECT_EQ(TEST_EVENT_TYPES[5], 16);

    // The choices are kept: a new dialog starts from them.
    EXPECT_EQ(CClientSettings::GetInstance()->GetInt("CAddEvent::m_nEventType", -1), 5);
    CAddEvent next(nullptr);
    next.show();
    EXPECT_TRUE(next.GetTypeButton(5)->isChecked());
    EXPECT_EQ(next.GetMessageEdit()->text(), "Test 5 %s <b>%n</b>");
}

TEST_F(CTestMessagesGuiTest, AddEventRepeatsTenTimesAndRefusesABlankMessage)
{
    AddComputerWithLogs(QStringLiteral("."), {QStringLiteral("Application")});
    CAddEvent dlg(nullptr);
    dlg.show();
    // An empty or whitespace-only message keeps OK disabled.
    for (const char* pszBlank : {"", "   ", "\t "}) {
        dlg.GetMessageEdit()->setText(QString::fromUtf8(pszBlank));
        EXPECT_FALSE(dlg.GetOkButton()->isEnabled()) << "'" << pszBlank << "'";
    }
    // The leading space is kept: the entry is stored as " ten".
    dlg.GetMessageEdit()->setText(QStringLiteral(" ten"));
    ASSERT_TRUE(dlg.GetOkButton()->isEnabled());
    dlg.GetRepeatCombo()->SelectItemData(10);
    EXPECT_TRUE(dlg.GetResultLine()->isHidden());
    dlg.GetOkButton()->click();
    // The dialog says what it wrote: the log is not in sight.
    EXPECT_TRUE(dlg.GetResultLine()->isVisible());
    EXPECT_TRUE(dlg.GetResultLine()->text().startsWith("10 entries written to the Application log at "))
        << dlg.GetResultLine()->text().toStdString();
    EXPECT_EQ(dlg.GetWrittenCount(), 10);
    EXPECT_EQ(TestEvents().size(), 10u);
    EXPECT_EQ(TestEvents().back().astrStrings, QStringList{" ten"});
    // Ten pauses of 10 ms, one per entry, then one of 500.
    EXPECT_EQ(m_anPauses, (QList<int>{10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 500}));
    Screenshot(&dlg);
}

TEST_F(CTestMessagesGuiTest, AddEventThatCannotWriteSaysSoOnceAndStops)
{
    // A log smaller than one event with 100,000 bytes of data, which may overwrite nothing.
    AddComputerWithLogs(QStringLiteral("."), {QStringLiteral("Application")});
    CRegKey key;
    ASSERT_EQ(key.Open(CRegKey::LocalMachine(), EventLogs::LogKeyPath(QStringLiteral("Application")),
                       KEY_ALL_ACCESS),
              ERROR_SUCCESS);
    // Retention is set to never overwrite, and the data entry of 100000 bytes is then chosen, so
    // the first write fails.
    const DWORD nMaxSize = 65536;
    const DWORD nRetention = EventLogs::RETENTION_NEVER;
    ASSERT_EQ(
        key.SetValue(u"MaxSize", REG_DWORD, QByteArrayView(reinterpret_cast<const char*>(&nMaxSize), 4)),
        ERROR_SUCCESS);
    ASSERT_EQ(
        key.SetValue(u"Retention", REG_DWORD, QByteArrayView(reinterpret_cast<const char*>(&nRetention), 4)),
        ERROR_SUCCESS);
    CAddEvent dlg(nullptr);
    dlg.show();
    dlg.GetDataCombo()->SelectItemData(100000);
    dlg.GetRepeatCombo()->SelectItemData(10);
    dlg.GetOkButton()->click();
    // Ten entries were asked for, but only one error box appears.
    ASSERT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_EQ(Prompter().Prompts()[0].strCaption, "Adding Event");
    EXPECT_EQ(Prompter().Prompts()[0].nType, MB_OK | MB_ICONERROR);
    EXPECT_FALSE(Prompter().Prompts()[0].strText.isEmpty());
    // No pause was recorded, so the loop stopped at the first failed write, before any pause;
    // nothing is written and the result line stays hidden.
    EXPECT_TRUE(m_anPauses.isEmpty());
    EXPECT_TRUE(TestEvents().empty());
    EXPECT_TRUE(dlg.GetResultLine()->isHidden());
    EXPECT_EQ(dlg.GetWrittenCount(), 0);
}

// The entries go to this computer's log, which a collector may take into the databases: after a
// dialog that wrote some, the Databases bar reads its figures again; after one that wrote none, it
// is left alone.
TEST_F(CTestMessagesGuiTest, AddEventRefreshesTheDatabasesBarAfterWritingEntries)
{
    AddComputerWithLogs(QStringLiteral("."), {QStringLiteral("Application")});
    CVantrelConsoleApp app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* pFrame = app.GetMainFrame();
    CActiveDSNsPane* pPane = pFrame->GetActiveDSNsPane();
    ASSERT_NE(pPane, nullptr);
    // The pane's first fill at start-up must finish before the counts below mean anything.
    ASSERT_TRUE(WaitForEvents([&] { return pPane->GetFillCount() == 1 && !pPane->IsRefreshPending(); }));
    QAction* pCommand = pFrame->GetCommands().Action(ID_ADD_EVENT_LOG_RECORD);
    // The first pass closes the dialog without writing and must leave the pane with no refresh
    // pending; the second writes one entry and must leave one pending.
    for (const bool bWrite : {false, true}) {
        SCOPED_TRACE(bWrite ? "written" : "cancelled");
        QTimer::singleShot(0, [&] {
            auto* pDlg = qobject_cast<CAddEvent*>(QApplication::activeModalWidget());
            ASSERT_NE(pDlg, nullptr);
            if (bWrite) {
                pDlg->GetMessageEdit()->setText(QStringLiteral("Disk almost full"));
                pDlg->GetOkButton()->click();
                // OK leaves the dialog open, so reject() below closes it in both passes.
                Screenshot(pDlg, "written");
            }
            pDlg->reject();
        });
        pCommand->trigger();
        EXPECT_EQ(pPane->IsRefreshPending(), bWrite);
    }
    // Only the pass that wrote brings a second fill.
    ASSERT_TRUE(WaitForEvents([&] { return pPane->GetFillCount() == 2; }));
}

TEST_F(CTestMessagesGuiTest, AddSyslogSendsOneDatagramWithTheEnglishMonthToAnAddressWithoutAName)
{
    // The fake clock fixes the time the datagram carries.
    const CFakeClock clock(QDateTime(QDate(2026, 5, 5), QTime(9, 7, 3)));
    // The resolver knows no name for 127.0.0.1: the datagram goes all the same.
    const CTableResolver resolver;
    const CUdpCollector collector;
    for (const char* pszLocale : {"en_US", "de_DE"}) {
        SCOPED_TRACE(pszLocale);
        const CLocaleScope locale(QString::fromUtf8(pszLocale));
        CAddSyslog dlg(nullptr);
        dlg.show();
        dlg.GetAddressEdit()->setText(QStringLiteral("127.0.0.1"));
        // Facility 23 and severity 7 give priority 23 * 8 + 7 = 191.
        ASSERT_TRUE(dlg.GetFacilityCombo()->SelectItemData(23));
        ASSERT_TRUE(dlg.GetSeverityCombo()->SelectItemData(7));
        dlg.GetMessageEdit()->setText(QStringLiteral("disk %s full \u20AC  "));
        ASSERT_TRUE(dlg.GetOkButton()->isEnabled());
        dlg.GetOkButton()->click();
        EXPECT_TRUE(Prompter().Prompts().isEmpty()) << Prompter().Prompts().value(0).strText.toStdString();
        // The host field is the local computer name in Latin-1; the trailing spaces are gone and
        // the euro sign is the byte 0x80 under both locales.
        EXPECT_EQ(collector.Receive(),
                  "<191>May  5 09:07:03 " + Hosts::LocalComputerName().toLatin1() + " disk %s full \x80");
        EXPECT_TRUE(dlg.isVisible());
    }
}

TEST_F(CTestMessagesGuiTest, AddSyslogStoresItsFieldsBeforeSendingAndOffersTheLocalAddress)
{
    CTableResolver resolver;
    // Local fills the address field with what the resolver gives for the machine's host name.
    resolver.AddName(QSysInfo::machineHostName(), QStringLiteral("10.20.30.40"));
    CAddSyslog dlg(nullptr);
    dlg.show();
    // Defaults of a dialog with no stored fields: loopback, user-level facility, information
    // severity.
    EXPECT_EQ(dlg.GetAddressEdit()->text(), "127.0.0.1");
    EXPECT_EQ(dlg.GetFacilityCombo()->currentText(), "User-level");
    EXPECT_EQ(dlg.GetSeverityCombo()->currentText(), "Information");
    EXPECT_EQ(dlg.GetFacilityCombo()->count(), 22);
    EXPECT_EQ(dlg.GetSeverityCombo()->count(), 8);

    dlg.GetLocalButton()->click();
    EXPECT_EQ(dlg.GetAddressEdit()->text(), "10.20.30.40");
    // Incomplete dotted addresses and an empty one keep OK disabled.
    for (const char* pszAddress : {"10.20.30", "10.20.30.", ""}) {
        dlg.GetAddressEdit()->setText(QString::fromUtf8(pszAddress));
        EXPECT_FALSE(dlg.GetOkButton()->isEnabled()) << pszAddress;
    }
    dlg.GetAddressEdit()->setText(QStringLiteral("10.20.30.40"));
    // A blank message also keeps OK disabled, with a valid address.
    dlg.GetMessageEdit()->setText(QStringLiteral("   "));
    EXPECT_FALSE(dlg.GetOkButton()->isEnabled());
    Screenshot(&dlg);

    // A send that fails still leaves the fields stored; the box names the address's host.
    resolver.AddReverse(QStringLiteral("255.255.255.255"), QStringLiteral("everyone"));
    // Connecting a datagram socket to the broadcast address fails, so this send produces the error
    // box.
    dlg.GetAddressEdit()->setText(QStringLiteral("255.255.255.255"));
    dlg.GetFacilityCombo()->SelectItemData(4);
    dlg.GetSeverityCombo()->SelectItemData(2);
    dlg.GetMessageEdit()->setText(QStringLiteral("kept"));
    dlg.GetOkButton()->click();
    ASSERT_EQ(Prompter().Prompts().size(), 1);
    EXPECT_EQ(Prompter().Prompts()[0].strCaption, "Error");
    EXPECT_TRUE(Prompter().Prompts()[0].strText.startsWith("Connect to everyone port "))
        << Prompter().Prompts()[0].strText.toStdString();
    const CClientSettings& settings = *CClientSettings::GetInstance();
    // The address is stored as four numbers, one per dotted part, each 255 here.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(settings.GetInt(QStringLiteral("CAddSyslog::m_byAddress%1").arg(i), -1), 255) << i;
    EXPECT_EQ(settings.GetInt("CAddSyslog::m_dwFacility", -1), 4);
    EXPECT_EQ(settings.GetInt("CAddSyslog::m_dwSeverity", -1), 2);
    EXPECT_EQ(settings.GetString("CAddSyslog::m_strMessage"), "kept");

    // A new dialog starts from the stored fields: facility 4 shows "Security/authorization" and
    // severity 2 "Critical".
    CAddSyslog next(nullptr);
    next.show();
    EXPECT_EQ(next.GetAddressEdit()->text(), "255.255.255.255");
    EXPECT_EQ(next.GetFacilityCombo()->currentText(), "Security/authorization");
    EXPECT_EQ(next.GetSeverityCombo()->currentText(), "Critical");
    EXPECT_EQ(next.GetMessageEdit()->text(), "kept");
}

} // namespace
