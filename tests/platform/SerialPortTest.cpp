/*
 * Checks the serial-port wrapper against a fake modem: a command written under read and write
 * time-outs gets its answer read back, and an open is exclusive and refuses paths that are not
 * devices. It also checks which mode texts Configure accepts. Every test opens the fixture's modem
 * path, and failures are read through GetLastError as Windows error codes.
 */
#include "platform/serial/SerialPort.h"

#include "platform/win32/LastError.h"
#include "tests/support/FakeModem.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class SerialPort : public ::testing::Test
{
protected:
    // Every test opens this path, so an empty one stops the test before any port call.
    void SetUp() override { ASSERT_FALSE(m_modem.PortPath().isEmpty()); }

    CFakeModem m_modem;
};

} // namespace

TEST_F(SerialPort, CommandAndAnswerWithinTheTimeouts)
{
    CSerialPort port;
    ASSERT_TRUE(port.Open(m_modem.PortPath())) << GetLastError();
    ASSERT_TRUE(port.Configure(QStringLiteral("9600,n,8,1"), 17, 19)) << GetLastError();
    // The answer has all the time a busy machine may take to bring it: a read ends as soon as its
    // bytes are there.
    SERIAL_TIMEOUTS timeouts;
    // With these values a read of the 6-byte answer may take up to 10 * 6 + 30000 = 30060 ms in
    // total, yet it returns once all 6 bytes have arrived.
    timeouts.nReadInterval = 30000;
    timeouts.nReadTotalMultiplier = 10;
    timeouts.nReadTotalConstant = 30000;
    timeouts.nWriteTotalMultiplier = 10;
    timeouts.nWriteTotalConstant = 30000;
    ASSERT_TRUE(port.SetTimeouts(timeouts));
    EXPECT_TRUE(port.SetQueueSizes(512, 512));
    EXPECT_TRUE(port.Purge());

    // With echo off the read sees only the answer, not the "ATZ\r" just sent.
    m_modem.SetEcho(false);
    DWORD nDone = 0;
    ASSERT_TRUE(port.Write("ATZ\r", 4, nDone));
    EXPECT_EQ(nDone, 4u);
    // The buffer is exactly the size of "\r\nOK\r\n", so the read is complete as soon as it fills.
    char answer[6] = {};
    ASSERT_TRUE(port.Read(answer, sizeof(answer), nDone));
    EXPECT_EQ(QByteArray(answer, static_cast<int>(nDone)), "\r\nOK\r\n");
    EXPECT_EQ(m_modem.Commands(), QList<QByteArray>{"ATZ"});

    // Nothing more comes: the read ends with no bytes when its time-outs run out.
    timeouts.nReadInterval = 200;
    // A one-byte read now gives up after about 10 * 1 + 300 = 310 ms and reports success with 0
    // bytes.
    timeouts.nReadTotalConstant = 300;
    ASSERT_TRUE(port.SetTimeouts(timeouts));
    ASSERT_TRUE(port.Read(answer, 1, nDone));
    EXPECT_EQ(nDone, 0u);
}

TEST_F(SerialPort, OpenIsExclusiveAndOnlyForDevices)
{
    CSerialPort first;
    ASSERT_TRUE(first.Open(m_modem.PortPath()));
    CSerialPort second;
    // The open fails while the first port holds the device, and succeeds once the first port is
    // closed.
    EXPECT_FALSE(second.Open(m_modem.PortPath()));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    first.Close();
    EXPECT_TRUE(second.Open(m_modem.PortPath())) << GetLastError();

    QTemporaryDir folder;
    const QString strFile = folder.filePath(QStringLiteral("not-a-device"));
    QFile file(strFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    for (const QString& strPath : {QStringLiteral("/dev/no-such-tty"), strFile}) {
        CSerialPort port;
        EXPECT_FALSE(port.Open(strPath));
        EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND) << strPath.toStdString();
    }
}

TEST_F(SerialPort, ModeTexts)
{
    CSerialPort port;
    ASSERT_TRUE(port.Open(m_modem.PortPath()));
    for (const char* pGood : {"9600,n,8,1", "19200,e,7,2", "115200,O,8,1"})
        EXPECT_TRUE(port.Configure(QString::fromLatin1(pGood), 17, 19)) << pGood;
    // These fail for an unknown parity letter, an unsupported speed, 9 data bits, 3 stop bits, a
    // missing field and an empty text. The parity letter may be upper or lower case.
    for (const char* pBad : {"9600,x,8,1", "1234,n,8,1", "9600,n,9,1", "9600,n,8,3", "9600,n,8", ""}) {
        EXPECT_FALSE(port.Configure(QString::fromLatin1(pBad), 17, 19)) << pBad;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << pBad;
    }
}
