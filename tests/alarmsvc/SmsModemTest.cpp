/*
 * Checks CSmsModem in two ways: its static helpers for building PDUs, mapping text to the GSM
 * alphabet, splitting text into parts, reading recipients and cleaning the log are checked against
 * fixed values, and whole sends are run through a fake modem on a pseudo-terminal. The fake modem
 * records the AT commands and PDUs it receives, and it can be told to answer ERROR to a chosen
 * prefix or to stay silent. The PDU tests pass the concatenation reference in directly. The send
 * tests read it back through GetReferenceNumber and splice it into the expected PDUs as two
 * upper-case hex digits.
 */
#include "alarmsvc/SmsModem.h"

#include "platform/serial/SerialPort.h"
#include "tests/support/FakeModem.h"
#include "tests/support/QtPrinters.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using Bytes = QList<QByteArray>;
using Septets = QList<std::uint8_t>;

// The bytes of the C string become septets as they stand. The result matches MapToGsmAlphabet only
// where a character's GSM code equals its ASCII code, as the first case of the alphabet test shows
// for letters, digits, some signs and line ends.
Septets Ascii(const char* pText)
{
    Septets anCodes;
    for (const char* p = pText; *p; ++p)
        anCodes.append(static_cast<std::uint8_t>(*p));
    return anCodes;
}

class SmsModemOnPty : public ::testing::Test
{
protected:
    // Without a port path no send could run, so each test on this fixture stops here before trying
    // one.
    void SetUp() override { ASSERT_FALSE(m_modem.PortPath().isEmpty()); }

    // The fake modem lives for the whole test, so several CSmsModem objects in one test send to it
    // and their commands and PDUs collect together, as the long-text test needs.
    CFakeModem m_modem;
};

} // namespace

// Expected PDUs computed apart from the code under test; the packer behind them gives the
// well-known E8329BFD4697D9EC37 for "hellohello" without a header.
TEST(SmsPdu, KnownGoodPdus)
{
    struct Case
    {
        const char* pNumber;
        Septets anSeptets;
        std::uint8_t nReference;
        int nParts;
        int nPart;
        const char* pPdu;
    };
    // The expected PDUs are upper-case hex text and are compared byte for byte, so the letter case
    // of the builder's output matters as much as its value.
    const Case cases[] = {
        // ten digits after "+": length 0A, type 91, swapped pairs
        {"+4912345678", Ascii("Hello"), 5, 1, 1, "0051000A9194214365870000AA0C050003050101906536FB0D"},
        // eleven digits: 0B and an F before the last digit
        {"+49171234567", Ascii("Hi"), 5, 1, 1, "0051000B919471214365F70000AA090500030501019069"},
        // no international prefix: type A1
        {"0711234567", Ascii("Hello"), 5, 1, 1, "0051000AA170113254760000AA0C050003050101906536FB0D"},
        // "00" is international too; "[" and "]" escaped, part 1 of 2 of reference 42
        {"004312345", {27, 60, 123, 27, 62}, 0x2A, 2, 1, "0051000791342143F50000AA0C0500032A020136BCFDC607"},
        // an empty text: the header and the fill bit
        {"+4912345678", {}, 5, 1, 1, "0051000A9194214365870000AA0705000305010100"},
    };
    // Each case passes its number, septets, reference, part count and part number straight to the
    // builder, so every field of a case shapes the expected hex.
    for (const Case& c : cases) {
        const QByteArray strPdu = CSmsModem::BuildPdu7Bit(QString::fromLatin1(c.pNumber), c.anSeptets,
                                                          c.nReference, c.nParts, c.nPart);
        EXPECT_EQ(strPdu, QByteArray(c.pPdu)) << c.pNumber;
    }

    // The euro sign forces UCS-2. The second check uses a character outside the basic plane, which
    // appears in the hex as its two UTF-16 surrogates.
    EXPECT_EQ(CSmsModem::BuildPduUcs2(QStringLiteral("+4912345678"), u"Preis 5 \u20AC", 5, 1, 1),
              "0051000A9194214365870008AA180500030501010050007200650069007300200035002020AC");
    EXPECT_EQ(CSmsModem::BuildPduUcs2(QStringLiteral("+4912345678"), u"\U0001F600", 7, 1, 1),
              "0051000A9194214365870008AA0A050003070101D83DDE00");
    // The 50 hex digits make 25 bytes, yet PduLength gives 24, so its count leaves out one byte of
    // the PDU; the send tests expect this count after AT+CMGS=.
    EXPECT_EQ(CSmsModem::PduLength("0051000A9194214365870000AA0C050003050101906536FB0D"), 24);
}

TEST(SmsPdu, GsmAlphabetDecidesTheCoding)
{
    struct Case
    {
        const char16_t* pText;
        bool bAllMapped;
        Septets anCodes;
    };
    // Characters outside the basic table come out as 27 followed by a second code, so each takes
    // two septets. In the third case two characters map to the same code 36.
    const Case cases[] = {
        {u"Az09 !\"#%?\r\n", true, Ascii("Az09 !\"#%?\r\n")},
        {u"@$_\u00A3\u00A5\u00E8\u00E9\u00F9\u00EC\u00F2\u00C7\u00D8\u00F8\u00C5\u00E5",
         true,
         {0, 2, 17, 1, 3, 4, 5, 6, 7, 8, 9, 11, 12, 14, 15}},
        {u"\u00C4\u00D6\u00D1\u00DC\u00A7\u00BF\u00E4\u00F6\u00F1\u00FC\u00E0\u00DF\u00C6\u00E6\u00C9\u00A1"
         u"\u00A4\u00B0",
         true,
         {91, 92, 93, 94, 95, 96, 123, 124, 125, 126, 127, 30, 28, 29, 31, 64, 36, 36}},
        {u"[\f^{}\\~]|", true, {27, 60, 27, 10, 27, 20, 27, 40, 27, 41, 27, 47, 27, 61, 27, 62, 27, 64}},
        {u"5 \u20AC", false, {}},   // the euro sign has no code here: UCS-2
        {u"`quoted`", false, {}},   // nor the grave accent
        {u"\u03A9 ohm", false, {}}, // outside the ANSI code page: UCS-2 rather than "?"
        {u"\U0001F600", false, {}},
    };
    for (const Case& c : cases) {
        // The flag starts as the opposite of the expected outcome, so a mapping that never wrote
        // it fails the check below.
        bool bAllMapped = !c.bAllMapped;
        const Septets anCodes = CSmsModem::MapToGsmAlphabet(QString::fromUtf16(c.pText), bAllMapped);
        EXPECT_EQ(bAllMapped, c.bAllMapped) << QString::fromUtf16(c.pText).toStdString();
        // Codes are compared only for texts that map fully; for the others only the flag matters,
        // since those texts go as UCS-2.
        if (c.bAllMapped) {
            EXPECT_EQ(anCodes, c.anCodes) << QString::fromUtf16(c.pText).toStdString();
        }
    }
}

TEST(SmsPdu, PartsNeverSplitAnEscapeOrASurrogatePair)
{
    struct Case
    {
        QString strText;
        QList<int> anPartSizes;
    };
    // A part holds at most 150 septets, and an empty text still gives one empty part. With 149 a's
    // and "[", the escape pair would take septets 150 and 151, so the whole pair moves on and the
    // parts are 149 and 2. With 148 a's the pair ends at septet 150 and fits.
    const Case cases[] = {
        {QString(), {0}},
        {QString(150, QLatin1Char('a')), {150}},
        {QString(151, QLatin1Char('a')), {150, 1}},
        {QString(300, QLatin1Char('a')) + QLatin1Char('b'), {150, 150, 1}},
        // the escape pair of "[" would take septets 150 and 151: it moves to the second part
        {QString(149, QLatin1Char('a')) + QLatin1Char('['), {149, 2}},
        {QString(148, QLatin1Char('a')) + QLatin1Char('['), {150}},
    };
    for (const Case& c : cases) {
        bool bAllMapped = false;
        const QList<Septets> aParts =
            CSmsModem::SplitSeptets(CSmsModem::MapToGsmAlphabet(c.strText, bAllMapped));
        QList<int> anSizes;
        for (const Septets& part : aParts)
            anSizes.append(static_cast<int>(part.size()));
        EXPECT_EQ(anSizes, c.anPartSizes) << c.strText.size();
    }

    const QString strFace = QString::fromUtf16(u"\U0001F600");
    struct UcsCase
    {
        QString strText;
        QList<int> anPartSizes;
    };
    // A UCS-2 part holds at most 67 units. 66 euro signs and the face make 68 units, and the
    // face's surrogate pair would take units 67 and 68, so it moves to a second part of 2 units.
    // With 65 euro signs the pair ends at unit 67 and fits.
    const UcsCase ucsCases[] = {
        {QString(67, QChar(0x20AC)), {67}},
        {QString(68, QChar(0x20AC)), {67, 1}},
        {QString(66, QChar(0x20AC)) + strFace, {66, 2}},
        {QString(65, QChar(0x20AC)) + strFace, {67}},
    };
    for (const UcsCase& c : ucsCases) {
        QList<int> anSizes;
        for (const QString& strPart : CSmsModem::SplitUcs2(c.strText))
            anSizes.append(static_cast<int>(strPart.size()));
        EXPECT_EQ(anSizes, c.anPartSizes) << c.strText.size();
    }
}

TEST(SmsPdu, RecipientEntriesAndLogCleaning)
{
    // Entries are split at commas, colons, semicolons and blanks, the empty entry between ";;" is
    // dropped, and numbers keep their order across entries.
    const CSmsModem modem(QStringLiteral("ttyUSB0"),
                          {QStringLiteral("+4912345678, 0711234567"), QStringLiteral("1:2;;3")},
                          QStringLiteral("x"));
    EXPECT_EQ(modem.GetRecipients(), (QStringList{"+4912345678", "0711234567", "1", "2", "3"}));

    // CleanLog breaks entries into lines, trims each line, folds runs of blanks into one, removes
    // \x1A and drops lines left empty, such as the bare "\r\n" entry.
    EXPECT_EQ(
        CSmsModem::CleanLog({QStringLiteral("\r\n+CMGS: 17\r\n\r\nOK\r\n"), QStringLiteral("  a \t\x1A  b  "),
                             QStringLiteral("\r\n"), QStringLiteral("0051\x1A")}),
        (QStringList{"+CMGS: 17", "OK", "a b", "0051"}));

    // COMn becomes /dev/ttyS with n minus one, a bare name gets /dev/ in front, and a full /dev
    // path stays as it is.
    EXPECT_EQ(CSerialPort::DevicePath(QStringLiteral("COM1")), "/dev/ttyS0");
    EXPECT_EQ(CSerialPort::DevicePath(QStringLiteral("ttyUSB0")), "/dev/ttyUSB0");
    EXPECT_EQ(CSerialPort::DevicePath(QStringLiteral("/dev/pts/7")), "/dev/pts/7");
}

TEST_F(SmsModemOnPty, ShortTextToTwoRecipients)
{
    // One entry with two numbers gives two sends of the same one-part message under one reference,
    // so the same strRef goes into both expected PDUs.
    CSmsModem modem(m_modem.PortPath(), {QStringLiteral("+4912345678, 0711234567")}, QStringLiteral("Hello"));
    ASSERT_TRUE(modem.Send()) << modem.GetLog().join(QLatin1Char('\n')).toStdString();
    const std::uint8_t nRef = modem.GetReferenceNumber();
    // A reference of 5, for example, becomes "05", matching the form used in the PDU test's cases.
    const QByteArray strRef = QByteArray::number(nRef, 16).rightJustified(2, '0').toUpper();
    const QByteArray strPdu1 = "0051000A9194214365870000AA0C050003" + strRef + "0101906536FB0D";
    const QByteArray strPdu2 = "0051000AA170113254760000AA0C050003" + strRef + "0101906536FB0D";

    // Querying the mode and choosing PDU mode happen once. AT+CSMS=0 is repeated before each
    // recipient's message, and ATZ both opens and closes the session.
    EXPECT_EQ(m_modem.Commands(), (Bytes{"ATZ", "AT+CMGF=?", "AT+CMGF=0", "AT+CSMS=0", "AT+CMGS=24",
                                         "AT+CSMS=0", "AT+CMGS=24", "ATZ"}));
    EXPECT_EQ(m_modem.Pdus(), (Bytes{strPdu1, strPdu2}));

    const QString strPort = m_modem.PortPath();
    // The lines between the two "-" entries are the modem dialogue. Each PDU shows twice, followed
    // by the modem's +CMGS reply and OK.
    const QStringList astrExpected{"Connected to " + strPort,
                                   "-",
                                   "# Reset modem",
                                   "ATZ",
                                   "OK",
                                   "# Query supported modes",
                                   "AT+CMGF=?",
                                   "+CMGF: (0,1)",
                                   "OK",
                                   "# Selecting PDU mode",
                                   "AT+CMGF=0",
                                   "OK",
                                   "# Checking SMS support",
                                   "AT+CSMS=0",
                                   "OK",
                                   "# Using 7 bit encoding",
                                   "# Sending part 1 of 1 to +4912345678",
                                   "AT+CMGS=24",
                                   ">",
                                   QString::fromLatin1(strPdu1),
                                   QString::fromLatin1(strPdu1),
                                   "+CMGS: 17",
                                   "OK",
                                   "# Checking SMS support",
                                   "AT+CSMS=0",
                                   "OK",
                                   "# Sending part 1 of 1 to 0711234567",
                                   "AT+CMGS=24",
                                   ">",
                                   QString::fromLatin1(strPdu2),
                                   QString::fromLatin1(strPdu2),
                                   "+CMGS: 17",
                                   "OK",
                                   "# Reset modem",
                                   "ATZ",
                                   "OK",
                                   "-",
                                   "Closing"};
    EXPECT_EQ(modem.GetLog(), astrExpected);
}

TEST_F(SmsModemOnPty, LongTextGoesInPartsWithAReferenceOfItsOwn)
{
    // 151 characters exceed the 150 septets of one part, so the message goes as 150 a's and then
    // the b alone.
    const QString strText = QString(150, QLatin1Char('a')) + QLatin1Char('b');
    CSmsModem first(m_modem.PortPath(), {QStringLiteral("+4912345678")}, strText);
    ASSERT_TRUE(first.Send());
    CSmsModem second(m_modem.PortPath(), {QStringLiteral("+4912345678")}, QStringLiteral("Hello"));
    ASSERT_TRUE(second.Send());
    // A second CSmsModem on the same port gets a reference of its own, so parts of the two
    // messages never share one.
    EXPECT_NE(first.GetReferenceNumber(), second.GetReferenceNumber());

    const Bytes astrPdus = m_modem.Pdus();
    ASSERT_EQ(astrPdus.size(), 3);
    const QByteArray strRef =
        QByteArray::number(first.GetReferenceNumber(), 16).rightJustified(2, '0').toUpper();
    // 7 + 150 septets, then 7 + 1
    EXPECT_TRUE(astrPdus.at(0).startsWith("0051000A9194214365870000AA9D050003" + strRef + "0201"));
    EXPECT_EQ(astrPdus.at(1), "0051000A9194214365870000AA08050003" + strRef + "0202C4");
    const QStringList astrLog = first.GetLog();
    EXPECT_TRUE(astrLog.contains("# Sending part 1 of 2 to +4912345678"));
    EXPECT_TRUE(astrLog.contains("# Sending part 2 of 2 to +4912345678"));
    // The coding line is logged once per part here, while the two-recipient send above logged it
    // once in all.
    EXPECT_EQ(astrLog.count("# Using 7 bit encoding"), 2);
    // The count given with AT+CMGS must be PduLength of the PDU that followed, checked here for
    // the long first part.
    EXPECT_TRUE(m_modem.Commands().contains(QByteArray("AT+CMGS=") +
                                            QByteArray::number(CSmsModem::PduLength(astrPdus.at(0)))));
}

TEST_F(SmsModemOnPty, TextOutsideTheGsmAlphabetGoesAsUcs2)
{
    CSmsModem modem(m_modem.PortPath(), {QStringLiteral("+4912345678")},
                    QString::fromUtf16(u"Preis 5 \u20AC"));
    ASSERT_TRUE(modem.Send());
    const QByteArray strRef =
        QByteArray::number(modem.GetReferenceNumber(), 16).rightJustified(2, '0').toUpper();
    // The PDU equals the one in the PDU test except for the reference, which here comes from the
    // modem object.
    EXPECT_EQ(m_modem.Pdus(), Bytes{"0051000A9194214365870008AA18050003" + strRef +
                                    "01010050007200650069007300200035002020AC"});
    EXPECT_TRUE(modem.GetLog().contains("# Using 16 bit encoding"));
}

TEST_F(SmsModemOnPty, RefusedPartsAreNotSentAndTheSendFails)
{
    struct Case
    {
        const char* pPrefix;
        int nPdusExpected;
    };
    // ERROR to AT+CMGS: the PDU must not follow; ERROR to the PDU: the part is lost.
    const Case cases[] = {{"AT+CMGS", 0}, {"PDU", 2}};
    for (const Case& c : cases) {
        CFakeModem modem;
        modem.SetAnswer(c.pPrefix, "\r\nERROR\r\n");
        // 151 a's make two parts, so two AT+CMGS commands are expected whatever the modem answers.
        CSmsModem sms(modem.PortPath(), {QStringLiteral("+4912345678")}, QString(151, QLatin1Char('a')));
        EXPECT_FALSE(sms.Send()) << c.pPrefix;
        EXPECT_EQ(modem.Pdus().size(), c.nPdusExpected) << c.pPrefix;
        // Both parts were tried, and the modem was reset at the end.
        int nCmgs = 0;
        for (const QByteArray& strCommand : modem.Commands())
            nCmgs += strCommand.startsWith("AT+CMGS=") ? 1 : 0;
        EXPECT_EQ(nCmgs, 2) << c.pPrefix;
        EXPECT_EQ(modem.Commands().last(), "ATZ");
        EXPECT_TRUE(sms.GetLog().contains("ERROR")) << c.pPrefix;
    }
}

TEST_F(SmsModemOnPty, SilentModemTimesOut)
{
    // The first read after ATZ times out. The send then gives up at once, logs the time-out and
    // closes, which the seven-line log pins down.
    m_modem.SetSilent(true);
    CSmsModem modem(m_modem.PortPath(), {QStringLiteral("+4912345678")}, QStringLiteral("Hello"));
    EXPECT_FALSE(modem.Send());
    const QStringList astrLog = modem.GetLog();
    ASSERT_EQ(astrLog.size(), 7) << astrLog.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(astrLog.mid(0, 4),
              (QStringList{"Connected to " + m_modem.PortPath(), "-", "# Reset modem", "ATZ"}));
    // Any number of milliseconds is accepted, so the check does not rest on the time-out's value.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Read error: timeout after \\d+ ms$"))
                    .match(astrLog.at(4))
                    .hasMatch())
        << astrLog.at(4).toStdString();
    EXPECT_EQ(astrLog.mid(5), (QStringList{"-", "Closing"}));
    EXPECT_TRUE(m_modem.Pdus().isEmpty());
}

TEST_F(SmsModemOnPty, PortThatCannotBeOpened)
{
    // Holding the fake modem's port open here is what makes the second case's open fail as in use.
    CSerialPort holder;
    ASSERT_TRUE(holder.Open(m_modem.PortPath()));
    struct Case
    {
        QString strPort;
        QString strError;
    };
    // The system's texts end with the blank that their line end became.
    const Case cases[] = {
        {QStringLiteral("/dev/no-such-tty"),
         QStringLiteral("Error: The system cannot find the file specified. ")},
        {m_modem.PortPath(),
         QStringLiteral(
             "Error: The process cannot access the file because it is being used by another process. ")},
    };
    // A failed open logs only the "Opening" line and the system's text, and no command reaches the
    // fake modem.
    for (const Case& c : cases) {
        CSmsModem modem(c.strPort, {QStringLiteral("+4912345678")}, QStringLiteral("Hello"));
        EXPECT_FALSE(modem.Send());
        EXPECT_EQ(modem.GetLog(), (QStringList{"Opening " + c.strPort, c.strError}));
    }
    EXPECT_TRUE(m_modem.Commands().isEmpty());
}
