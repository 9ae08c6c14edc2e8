/*
 * Sends one text to a list of numbers through a GSM modem on a serial port. Send picks the coding
 * by mapping the text to the GSM alphabet. SendPdu7Bit or SendPduUcs2 then split the text into
 * parts and hand SendParts a builder for each part's PDU. SendParts opens the port, resets the
 * modem and selects PDU mode; then, for each recipient and part, it announces the length with
 * AT+CMGS and sends the PDU after the prompt. Every exchange goes through Command, which writes
 * and reads bytes until an expected or error text ends the answer. Each step is appended to
 * m_astrLog, which is cleaned for the caller at the end.
 */
#include "alarmsvc/SmsModem.h"

#include "Common/AnsiCodePage.h"
#include "Common/Clock.h"
#include "Common/Format.h"
#include "Common/Win32Error.h"

#include <QRegularExpression>

#include <array>
#include <atomic>
#include <random>

namespace {

// Per-part limits for the text only; PduStart adds the concatenation header on top.
constexpr int SEPTETS_PER_PART = 150;
constexpr int UCS2_UNITS_PER_PART = 67;
constexpr qsizetype MAX_ANSWER = 8096;
// Only the PDU itself waits this long for its answer; every other command passes 0.
constexpr int PDU_TIMEOUT_MS = 20000;
constexpr std::uint8_t ESCAPE = 27;
const QString SERIAL_MODE = QStringLiteral("9600,n,8,1");

// GSM default alphabet by character (all mapped characters lie below 256): -1 none, a code,
// or 0x100 plus the code that follows the escape.
constexpr std::array<short, 256> MakeGsmTable()
{
    std::array<short, 256> table{};
    // Every character starts unmapped; only those set below get a code.
    for (short& entry : table)
        entry = -1;
    for (int ch : {'\n', '\r', ' ', '!', '"', '#'})
        table[ch] = static_cast<short>(ch);
    for (int ch = '%'; ch <= '?'; ++ch)
        table[ch] = static_cast<short>(ch);
    for (int ch = 'A'; ch <= 'Z'; ++ch)
        table[ch] = static_cast<short>(ch);
    for (int ch = 'a'; ch <= 'z'; ++ch)
        table[ch] = static_cast<short>(ch);
    constexpr struct
    {
        int ch;
        short code;
    } SINGLE[] = {{'@', 0},    {'$', 2},    {'_', 17},   {0xA1, 64}, {0xA3, 1},  {0xA4, 36}, {0xB0, 36},
                  {0xA5, 3},   {0xA7, 95},  {0xBF, 96},  {0xC4, 91}, {0xC5, 14}, {0xC6, 28}, {0xC7, 9},
                  {0xE7, 9},   {0xC9, 31},  {0xD1, 93},  {0xD6, 92}, {0xD8, 11}, {0xDC, 94}, {0xDF, 30},
                  {0xE0, 127}, {0xE4, 123}, {0xE5, 15},  {0xE6, 29}, {0xE8, 4},  {0xE9, 5},  {0xEC, 7},
                  {0xF1, 125}, {0xF2, 8},   {0xF6, 124}, {0xF8, 12}, {0xF9, 6},  {0xFC, 126}};
    for (const auto& entry : SINGLE)
        table[entry.ch] = entry.code;
    constexpr struct
    {
        int ch;
        short code;
    } ESCAPED[] = {{'\f', 10}, {'^', 20}, {'{', 40}, {'}', 41}, {'\\', 47},
                   {'[', 60},  {'~', 61}, {']', 62}, {'|', 64}};
    for (const auto& entry : ESCAPED)
        table[entry.ch] = static_cast<short>(0x100 | entry.code);
    return table;
}

// Built at compile time, so a lookup in MapToGsmAlphabet is plain indexing.
constexpr std::array<short, 256> GSM_TABLE = MakeGsmTable();

// The reference that ties the parts of one message together must differ between messages, or
// a phone joins the parts of two messages. It starts at a random value, so that a restarted
// service does not repeat the last references it used.
std::uint8_t NextReference()
{
    static std::atomic<unsigned> s_nNext{std::random_device{}()};
    // The cast keeps the low byte, so the reference wraps from 255 to 0. fetch_add gives
    // concurrent senders different values.
    return static_cast<std::uint8_t>(s_nNext.fetch_add(1));
}

// "+" or "00" first: international ("91"), without the prefix; else unknown type ("A1").
// The digits as semi-octets, pairs swapped, "F" filling an odd count.
QByteArray DestinationFields(const QString& strNumber)
{
    QString strDigits = strNumber;
    QByteArray strType = "A1";
    if (strDigits.startsWith(QLatin1Char('+'))) {
        strDigits.remove(0, 1);
        strType = "91";
    } else if (strDigits.startsWith(QLatin1String("00"))) {
        strDigits.remove(0, 2);
        strType = "91";
    }
    // The length field counts digits, not octets, after any prefix is removed. Example: "+123"
    // gives digits "123", "03" and "91", then "21F3", so the result is "039121F3".
    QByteArray strOut = Format("%02X", static_cast<unsigned>(strDigits.size())).toLatin1() + strType;
    QByteArray strSemi = strDigits.toLatin1();
    if (strSemi.size() % 2 != 0)
        strSemi += 'F';
    for (qsizetype i = 0; i + 1 < strSemi.size(); i += 2) {
        strOut += strSemi.at(i + 1);
        strOut += strSemi.at(i);
    }
    return strOut;
}

QByteArray PduStart(const QString& strNumber, bool bUcs2, int nUserDataLength, std::uint8_t nReference,
                    int nParts, int nPart)
{
    // Service centre from the modem, SMS-SUBMIT with relative validity and a user-data header,
    // message reference 0, destination, protocol 0, coding, validity four days, length, header.
    return "005100" + DestinationFields(strNumber) + "00" + (bUcs2 ? "08" : "00") + "AA" +
           Format("%02X050003%02X%02X%02X", static_cast<unsigned>(nUserDataLength),
                  static_cast<unsigned>(nReference), static_cast<unsigned>(nParts),
                  static_cast<unsigned>(nPart))
               .toLatin1();
}

} // namespace

// Example: the entry "123, 456:789" becomes "123;;456;789", and skipping empty pieces yields the
// three numbers "123", "456" and "789".
CSmsModem::CSmsModem(const QString& strPort, const QStringList& astrRecipients, const QString& strText)
    : m_strPort(strPort), m_strText(strText)
{
    for (QString strEntry : astrRecipients) {
        strEntry.replace(QLatin1Char(':'), QLatin1Char(';'))
            .replace(QLatin1Char(','), QLatin1Char(';'))
            .replace(QLatin1Char(' '), QLatin1Char(';'));
        for (const QString& strNumber : strEntry.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            m_astrRecipients.append(strNumber);
    }
}

// ClosePort logs and closes only when the port is open, so a port left open by an early return is
// closed here.
CSmsModem::~CSmsModem()
{
    ClosePort();
}

BOOL CSmsModem::LogSystemError()
{
    Log(Format("Error: %s", CWin32Error().GetText()));
    return FALSE;
}

BOOL CSmsModem::CreatePort()
{
    Log(Format("Opening %s", CSerialPort::DevicePath(m_strPort)));
    return m_port.Open(CSerialPort::DevicePath(m_strPort)) ? TRUE : LogSystemError();
}

BOOL CSmsModem::SetBufferSizes()
{
    Log(QStringLiteral("Setting buffer sizes 512,512"));
    return m_port.SetQueueSizes(512, 512) ? TRUE : LogSystemError();
}

BOOL CSmsModem::ConfigurePort()
{
    Log(Format("Configuring port %s", SERIAL_MODE));
    // XON 17 and XOFF 19 as flow characters, flow control itself off; DTR and RTS are raised
    // by hand afterwards.
    return m_port.Configure(SERIAL_MODE, 17, 19) ? TRUE : LogSystemError();
}

BOOL CSmsModem::SetTimeouts()
{
    Log(QStringLiteral("Setting timeouts"));
    SERIAL_TIMEOUTS timeouts;
    timeouts.nReadInterval = 1000;
    timeouts.nReadTotalMultiplier = 1000;
    timeouts.nReadTotalConstant = 1000;
    timeouts.nWriteTotalMultiplier = 500;
    timeouts.nWriteTotalConstant = 500;
    return m_port.SetTimeouts(timeouts) ? TRUE : LogSystemError();
}

BOOL CSmsModem::SetDeviceControl()
{
    Log(QStringLiteral("Setting device control"));
    // Not every line has modem-control signals (a pseudo-terminal has none); that is no reason
    // to stop.
    m_port.SetModemLines(true, true);
    return TRUE;
}

BOOL CSmsModem::SetEventMask()
{
    // Nothing waits for line events here: reads wait with their own time-outs.
    Log(QStringLiteral("Setting event mask"));
    return TRUE;
}

BOOL CSmsModem::Purge()
{
    Log(QStringLiteral("Clearing connection"));
    m_port.Purge();
    return TRUE;
}

BOOL CSmsModem::OpenPort()
{
    // A failed create leaves nothing open, so it returns at once. After that, || stops at the
    // first failing step and the port is closed again.
    if (!CreatePort())
        return FALSE;
    if (!SetBufferSizes() || !ConfigurePort() || !SetTimeouts() || !SetDeviceControl() || !SetEventMask() ||
        !Purge()) {
        ClosePort();
        return FALSE;
    }
    return TRUE;
}

void CSmsModem::ClosePort()
{
    if (!m_port.IsOpen())
        return;
    Log(QStringLiteral("Closing"));
    m_port.Close();
}

CSmsModem::Answer CSmsModem::Command(const QByteArray& strCommand, const QByteArray& strExpected,
                                     const QByteArray& strError, int nTimeoutMs, bool bEcho)
{
    QByteArray strShown = strCommand;
    // CR and LF are removed only from the logged copy; the modem still gets them.
    strShown.replace('\r', QByteArray()).replace('\n', QByteArray());
    Log(FromAnsi(strShown));

    DWORD nWritten = 0;
    if (!m_port.Write(strCommand.constData(), static_cast<DWORD>(strCommand.size()), nWritten)) {
        Log(Format("Write error: %s", CWin32Error().GetText()));
        return Answer::None;
    }
    // A short write counts as a time-out failure.
    if (nWritten != static_cast<DWORD>(strCommand.size())) {
        Log(Format("Write error: %s", CWin32Error(ERROR_TIMEOUT).GetText()));
        return Answer::None;
    }

    const std::uint64_t nStart = CClock::Get().TickCount();
    QByteArray strReceived;
    while (strReceived.size() < MAX_ANSWER) {
        char ch = 0;
        DWORD nRead = 0;
        if (!m_port.Read(&ch, 1, nRead)) {
            Log(Format("Read error: %s", CWin32Error().GetText()));
            return Answer::None;
        }
        if (nRead == 0) {
            const std::uint64_t nElapsed = CClock::Get().TickCount() - nStart;
            // With nTimeoutMs 0 the first empty read ends the wait, so the answer must come within
            // the port's own read time-outs. With 20000, empty reads repeat until 20 s have passed
            // since the write.
            if (nElapsed >= static_cast<std::uint64_t>(std::max(nTimeoutMs, 0))) {
                if (!strReceived.isEmpty())
                    Log(FromAnsi(strReceived));
                Log(Format("Read error: timeout after %d ms", static_cast<int>(nElapsed)));
                return Answer::None;
            }
            continue;
        }
        // NUL bytes are skipped, so they neither end an answer nor count toward MAX_ANSWER.
        if (ch == '\0')
            continue;
        strReceived += ch;
        // With bEcho, the modem's echo of the command is cut off before logging so that only the
        // reply shows; without it, only the expected text is logged.
        if (strReceived.endsWith(strExpected)) {
            if (!bEcho)
                Log(FromAnsi(strExpected));
            else if (strReceived.startsWith(strCommand))
                Log(FromAnsi(strReceived.mid(strCommand.size())));
            else
                Log(FromAnsi(strReceived));
            return Answer::Expected;
        }
        if (strReceived.endsWith(strError)) {
            Log(FromAnsi(strError));
            return Answer::Error;
        }
    }
    Log(Format("Read error: no answer in %d bytes", static_cast<int>(MAX_ANSWER)));
    return Answer::None;
}

QList<std::uint8_t> CSmsModem::MapToGsmAlphabet(QStringView text, bool& bAllMapped)
{
    bAllMapped = true;
    QList<std::uint8_t> anCodes;
    anCodes.reserve(text.size());
    for (const QChar ch : text) {
        // Codes at or above 256 are unmapped because the table has 256 entries. An escaped entry
        // has 0x100 set, which the 0x7F mask clears, leaving 27 and then the code.
        const short nEntry = ch.unicode() < 256 ? GSM_TABLE[ch.unicode()] : -1;
        if (nEntry < 0) {
            // Also every character outside the ANSI code page: sent as "?" it would be lost,
            // while UCS-2 carries it.
            bAllMapped = false;
            anCodes.append('?');
        } else if (nEntry & 0x100) {
            anCodes.append(ESCAPE);
            anCodes.append(static_cast<std::uint8_t>(nEntry & 0x7F));
        } else {
            anCodes.append(static_cast<std::uint8_t>(nEntry));
        }
    }
    return anCodes;
}

QByteArray CSmsModem::PackSeptetsHex(const QList<std::uint8_t>& anCodes, qsizetype nCount)
{
    // The user-data header takes 6 octets, 48 bits; the septets start at the next septet
    // boundary, bit 49, so one fill bit comes first. Bits fill each octet from its lowest bit.
    QByteArray strHex;
    unsigned nBits = 0;
    // Example: for codes 72 and 105, 72 shifted past the fill bit is 144, a full octet "90". Then
    // 105 fills 7 bits, and the tail emits "69", giving "9069". With no codes, the fill bit alone
    // gives "00".
    int nBitCount = 1;
    for (qsizetype i = 0; i < nCount && i < anCodes.size(); ++i) {
        nBits |= static_cast<unsigned>(anCodes.at(i) & 0x7F) << nBitCount;
        nBitCount += 7;
        while (nBitCount >= 8) {
            strHex += Format("%02X", nBits & 0xFF).toLatin1();
            nBits >>= 8;
            nBitCount -= 8;
        }
    }
    // Leftover bits, a lone fill bit included, make a last octet padded with zeros.
    if (nBitCount > 0)
        strHex += Format("%02X", nBits & 0xFF).toLatin1();
    return strHex;
}

QByteArray CSmsModem::EncodeText7Bit(QStringView text, qsizetype& nLength, bool& bAllMapped)
{
    const QList<std::uint8_t> anCodes = MapToGsmAlphabet(text, bAllMapped);
    // The septet count; an escaped character counts twice.
    nLength = anCodes.size();
    return PackSeptetsHex(anCodes, anCodes.size());
}

QList<QList<std::uint8_t>> CSmsModem::SplitSeptets(const QList<std::uint8_t>& anCodes)
{
    QList<QList<std::uint8_t>> aParts;
    qsizetype nStart = 0;
    // Because of do-while, empty input still gives one empty part, so an empty text goes out as
    // one message.
    do {
        qsizetype nEnd = std::min<qsizetype>(nStart + SEPTETS_PER_PART, anCodes.size());
        // An escape as the last septet of a part would leave its character for the next one.
        if (nEnd < anCodes.size() && nEnd > nStart && anCodes.at(nEnd - 1) == ESCAPE)
            --nEnd;
        aParts.append(anCodes.mid(nStart, nEnd - nStart));
        nStart = nEnd;
    } while (nStart < anCodes.size());
    return aParts;
}

QStringList CSmsModem::SplitUcs2(const QString& strText)
{
    QStringList astrParts;
    qsizetype nStart = 0;
    do {
        qsizetype nEnd = std::min<qsizetype>(nStart + UCS2_UNITS_PER_PART, strText.size());
        // A high surrogate that would end a part moves to the next part, together with its low
        // surrogate.
        if (nEnd < strText.size() && nEnd > nStart && strText.at(nEnd - 1).isHighSurrogate())
            --nEnd;
        astrParts.append(strText.mid(nStart, nEnd - nStart));
        nStart = nEnd;
    } while (nStart < strText.size());
    return astrParts;
}

QByteArray CSmsModem::BuildPdu7Bit(const QString& strNumber, const QList<std::uint8_t>& anSeptets,
                                   std::uint8_t nReference, int nParts, int nPart)
{
    // The 7-bit length counts septets: 7 for the six header octets and the fill bit (49 bits),
    // plus one per septet of text. For example, 10 septets announce 17.
    return PduStart(strNumber, false, 7 + static_cast<int>(anSeptets.size()), nReference, nParts, nPart) +
           PackSeptetsHex(anSeptets, anSeptets.size());
}

QByteArray CSmsModem::BuildPduUcs2(const QString& strNumber, QStringView part, std::uint8_t nReference,
                                   int nParts, int nPart)
{
    QByteArray strPdu =
        PduStart(strNumber, true, 6 + 2 * static_cast<int>(part.size()), nReference, nParts, nPart);
    for (const QChar ch : part)
        strPdu += Format("%04X", static_cast<unsigned>(ch.unicode())).toLatin1();
    return strPdu;
}

QStringList CSmsModem::CleanLog(const QStringList& astrLog)
{
    static const QRegularExpression s_blanks(QStringLiteral(" {2,}"));
    QStringList astrClean;
    for (const QString& strLine : astrLog) {
        for (QString strPiece : strLine.split(QLatin1Char('\n'))) {
            for (QChar& ch : strPiece) {
                // Control characters, such as the CR in modem replies, become blanks before
                // trimming.
                if (!ch.isPrint())
                    ch = QLatin1Char(' ');
            }
            strPiece = strPiece.trimmed().replace(s_blanks, QStringLiteral(" "));
            if (!strPiece.isEmpty())
                astrClean.append(strPiece);
        }
    }
    return astrClean;
}

BOOL CSmsModem::Send()
{
    bool bAllMapped = false;
    // Mapped only to learn whether 7-bit is enough; the chosen sender maps or splits the text
    // again.
    MapToGsmAlphabet(m_strText, bAllMapped);
    return bAllMapped ? SendPdu7Bit() : SendPduUcs2();
}

BOOL CSmsModem::SendPdu7Bit()
{
    bool bAllMapped = false;
    const QList<QList<std::uint8_t>> aParts = SplitSeptets(MapToGsmAlphabet(m_strText, bAllMapped));
    // Each send takes a new reference, shared by all parts and all recipients of that send.
    m_nReference = NextReference();
    const int nParts = static_cast<int>(aParts.size());
    return SendParts(false, nParts, [&](const QString& strNumber, int nPart) {
        // Parts are numbered from 1, so the index is nPart - 1.
        return BuildPdu7Bit(strNumber, aParts.at(nPart - 1), m_nReference, nParts, nPart);
    });
}

BOOL CSmsModem::SendPduUcs2()
{
    const QStringList astrParts = SplitUcs2(m_strText);
    m_nReference = NextReference();
    const int nParts = static_cast<int>(astrParts.size());
    return SendParts(true, nParts, [&](const QString& strNumber, int nPart) {
        return BuildPduUcs2(strNumber, astrParts.at(nPart - 1), m_nReference, nParts, nPart);
    });
}

BOOL CSmsModem::SendParts(bool bUcs2, int nParts,
                          const std::function<QByteArray(const QString&, int)>& buildPdu)
{
    if (!OpenPort())
        return FALSE;
    m_astrLog.clear();
    Log(Format("Connected to %s", m_strPort));
    Log(QStringLiteral("-"));
    Log(QStringLiteral("# Reset modem"));

    const QByteArray strOk = "OK\r\n";
    const QByteArray strError = "ERROR\r\n";
    bool bAllSent = false;
    // Only a missing answer stops here. An ERROR to ATZ still goes on, and the answer to the mode
    // query is not checked.
    if (Command("ATZ\r", strOk, strError, 0, false) != Answer::None) {
        Log(QStringLiteral("# Query supported modes"));
        Command("AT+CMGF=?\r", strOk, strError, 0, true);
        Log(QStringLiteral("# Selecting PDU mode"));
        if (Command("AT+CMGF=0\r\n", strOk, strError, 0, false) != Answer::None) {
            // With no recipients the result stays FALSE.
            bAllSent = !m_astrRecipients.isEmpty();
            for (qsizetype nRecipient = 0; nRecipient < m_astrRecipients.size(); ++nRecipient) {
                const QString& strNumber = m_astrRecipients.at(nRecipient);
                Log(QStringLiteral("# Checking SMS support"));
                // A recipient whose AT+CSMS gets no answer is skipped, and the send counts as
                // failed.
                if (Command("AT+CSMS=0\r\n", strOk, strError, 0, false) == Answer::None) {
                    bAllSent = false;
                    continue;
                }
                for (int nPart = 1; nPart <= nParts; ++nPart) {
                    // The coding line is logged only with the first recipient's parts.
                    if (nRecipient == 0)
                        Log(bUcs2 ? QStringLiteral("# Using 16 bit encoding")
                                  : QStringLiteral("# Using 7 bit encoding"));
                    Log(Format("# Sending part %d of %d to %s", nPart, nParts, strNumber));
                    const QByteArray strPdu = buildPdu(strNumber, nPart);
                    // Only a prompt lets the PDU follow; after an ERROR the modem would take
                    // it for a command.
                    const bool bSent =
                        Command(Format("AT+CMGS=%d\r\n", PduLength(strPdu)).toLatin1(), "> ", strError, 0,
                                false) == Answer::Expected &&
                        Command(strPdu + '\x1A', strOk, strError, PDU_TIMEOUT_MS, true) == Answer::Expected;
                    if (!bSent)
                        bAllSent = false;
                }
            }
        } else {
            bAllSent = false;
        }
        // The modem is reset again whether or not PDU mode was selected.
        Log(QStringLiteral("# Reset modem"));
        Command("ATZ\r", strOk, strError, 0, false);
    }
    Log(QStringLiteral("-"));
    ClosePort();
    // Cleaned after the port is closed, so the closing line is cleaned too.
    m_astrLog = CleanLog(m_astrLog);
    return bAllSent ? TRUE : FALSE;
}
