/*
 * Checks how a report row is copied to the clipboard: RecordCopy::ClassCode gives the class number
 * for a platform, and RecordCopy::Fields gives the names and displayed values of the columns to
 * copy. CClipboard::CopyRecord then writes a fixed header with the class number, followed by one
 * name=value line per field. A Syslog row and an Other row are compared with the whole clipboard
 * text.
 */
#include "console/reports/RecordCopy.h"

#include "Common/AlarmClass.h"
#include "Common/VersionInfo.h"
#include "console/records/LogRecords.h"
#include "console/reports/ReportPlatform.h"
#include "console/ui/Clipboard.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

class CRecordCopyGuiTest : public CGuiTest
{
protected:
    // The five lines ahead of the fields.
    static QString Header(unsigned nClass)
    {
        // Five lines joined by CRLF, with no CRLF after the last: a "#" line, a "#" line with the
        // product name from the version info, a "#" line, the class line, and a closing "#".
        return QStringLiteral("#\r\n#   %1\r\n#\r\nVantrelClass=%2\r\n#")
            .arg(CVersionInfo().GetProductName())
            .arg(nClass);
    }
};

TEST_F(CRecordCopyGuiTest, ClassCodesAreTheAlarmClassesWithOtherAsFive)
{
    struct CASE
    {
        int nPlatform;
        unsigned nClass;
    };
    // Windows 0, Syslog 1, SNMP 2, All 3 and OpenVMS 4; Other takes 5.
    for (const CASE& c : {CASE{PLATFORM_WINDOWS, 0}, CASE{PLATFORM_SYSLOG, 1}, CASE{PLATFORM_SNMP, 2},
                          CASE{PLATFORM_ALL, 3}, CASE{PLATFORM_OPENVMS, 4}, CASE{PLATFORM_OTHER, 5}})
        EXPECT_EQ(RecordCopy::ClassCode(c.nPlatform), c.nClass) << c.nPlatform;
    // Ties the Syslog code to the alarm class constant itself, not only to the number 1.
    EXPECT_EQ(RecordCopy::ClassCode(PLATFORM_SYSLOG), unsigned(ALARM_CLASS_SYSLOG));
}

TEST_F(CRecordCopyGuiTest, ASyslogRowLandsOnTheClipboardWithEveryCopiedColumnShownOrNot)
{
    CLogRecordSyslog record;
    record.GetReceivedAddress() = QStringLiteral("10.2.0.1");
    record.GetReceivedName() = QStringLiteral("gateway");
    record.GetHostname() = QStringLiteral("gw01");
    record.GetFacilityName() = QStringLiteral("auth");
    record.GetSeverityName() = QStringLiteral("Error");
    record.GetProcess() = QStringLiteral("sshd");
    record.GetMessage() = QStringLiteral("Failed password\nfor root");
    // Returns the displayed text (bSort FALSE), so copied values match what the view shows.
    const CellTextSource cellText = [&](ColumnCode nCode) {
        QString strText, strFullText;
        record.GetColumnText(nCode, FALSE, strText, strFullText);
        return strText;
    };

    QStringList astrNames, astrValues;
    RecordCopy::Fields(PLATFORM_SYSLOG, cellText, astrNames, astrValues);
    // "Archived" is hidden in a new view and copied all the same; "Timestamp" is shown, not copied.
    EXPECT_EQ(astrNames, QStringList({"From (Address)", "From", "Archived", "Hostname", "Facility",
                                      "Severity", "Process", "Message"}));
    CClipboard().CopyRecord(astrNames, astrValues, RecordCopy::ClassCode(PLATFORM_SYSLOG));

    QString strArchived, strFull;
    // The record never had its Archived value set, so the expected value is read from the record
    // rather than written out.
    record.GetColumnText(0x1A, FALSE, strArchived, strFull);
    // Each field follows the header as CRLF plus a prefixed name=value; the newline in the message
    // becomes a backslash and n, so every value stays on one line.
    const QString strExpected = Header(1) +
                                QStringLiteral("\r\nVantrel:From (Address)=10.2.0.1"
                                               "\r\nVantrel:From=gateway"
                                               "\r\nVantrel:Archived=") +
                                strArchived +
                                QStringLiteral("\r\nVantrel:Hostname=gw01"
                                               "\r\nVantrel:Facility=auth"
                                               "\r\nVantrel:Severity=Error"
                                               "\r\nVantrel:Process=sshd"
                                               "\r\nVantrel:Message=Failed password\\nfor root");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), strExpected);
}

TEST_F(CRecordCopyGuiTest, AnOtherRowCopiesTheHeaderAlone)
{
    // The stale contents show that Fields empties both output lists before it fills them.
    QStringList astrNames{"stale"}, astrValues{"stale"};
    RecordCopy::Fields(
        PLATFORM_OTHER, [](ColumnCode) { return QStringLiteral("x"); }, astrNames, astrValues);
    EXPECT_TRUE(astrNames.isEmpty());
    EXPECT_TRUE(astrValues.isEmpty());
    CClipboard().CopyRecord(astrNames, astrValues, RecordCopy::ClassCode(PLATFORM_OTHER));
    // Nothing follows the header: not even a trailing CRLF.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), Header(5));
}

} // namespace
