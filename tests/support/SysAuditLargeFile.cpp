/*
 * Generates a large synthetic audit results file. A fixed header and five input lines come first,
 * then numbered registry-style entries. These are appended to a buffer that is written out each
 * time it passes 1 MiB, until the bytes written plus those buffered reach nBytes.
 */
#include "tests/support/SysAuditLargeFile.h"

#include <QByteArray>
#include <QFile>

namespace SysAuditLargeFile {

bool Write(const QString& strPath, qint64 nBytes, int nVariant)
{
    QFile file(strPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray text = "@TITLE       : Installed software\n"
                      "@CATEGORY    : Registry\n"
                      "@REMARK      : Nightly audit of the uninstall keys\n"
                      "@DETAIL      : 2\n"
                      "@DESCR_FILTER: 0\n"
                      "@DESCR_FLAGS : R=Read:W=Write:X=Execute\n"
                      "@TIME_START  : 2026-01-15 10:20:30\n"
                      "@TIME_END    : 2026-01-15 10:25:00\n"
                      "@SYS_ADDRESS : 10.0.0.5\n"
                      "@SYS_HOSTNAME: pc1.example.net\n"
                      "@SYS_NAME    : PC1\n"
                      "@SYS_PLATFORM: Windows\n"
                      "@SYS_USERNAME: admin\n"
                      "@FIELD_TITLES: Key:Program:Description:Value:Data\n";
    for (int i = 0; i < 5; ++i)
        text += "@INPUT_DATA  : HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall " +
                QByteArray::number(i) + '\n';
    static const char* const VALUES[][2] = {
        {"DisplayVersion", "the version the installer registered"},
        {"Publisher", "Example Software Corporation of Springfield"},
        {"InstallLocation", "C:\\Program Files\\Example\\Component"},
        {"EstimatedSize", "the size in KiB the installer estimated"},
    };
    qint64 nWritten = 0;
    // The size is checked before each entry, so the file passes nBytes by up to one entry, and
    // even an nBytes of 0 still writes the header.
    for (qint64 n = 0; nWritten + text.size() < nBytes; ++n) {
        // In variant 1, entry 7 of each 50 is left out and entry 8 takes id n+10000000, so 7, 57
        // and so on are missing and 8 becomes 10000008.
        if (n % 50 == 7 && nVariant == 1)
            continue;
        const QByteArray id = QByteArray::number(n % 50 == 8 && nVariant == 1 ? n + 10000000 : n);
        text += "@ITEM_KEY    : HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{" + id +
                "-4F2A-9C1B-00C04FD430C8}\n";
        text += "@ITEM_NAME   : Example Component " + id + '\n';
        text += "@ITEM_DESCR  : An installed program registered by its installer\n";
        for (const auto& value : VALUES) {
            text += QByteArray("@VALUE_NAME  : ") + value[0] + '\n';
            text += QByteArray("@VALUE_DESCR : ") + value[1];
            // Only DisplayVersion starts with 'D', so only its description gets a number: 1, or 2
            // in variant 1 where n % 20 is 3 (3, 23, 43).
            if (value[0][0] == 'D')
                text += ' ' + QByteArray::number(nVariant == 1 && n % 20 == 3 ? 2 : 1);
            text += '\n';
        }
        text += "@EOR         \n";
        if (text.size() > (1 << 20)) {
            if (file.write(text) != text.size())
                return false;
            nWritten += text.size();
            text.clear();
        }
    }
    return file.write(text) == text.size() && file.flush();
}

} // namespace SysAuditLargeFile
