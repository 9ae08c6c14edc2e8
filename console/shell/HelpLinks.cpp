/*
 * Checks whether a text is a web address, and finds help files in the program's folders.
 */
#include "console/shell/HelpLinks.h"

#include "Common/AppPaths.h"
#include "Common/Format.h"

#include <QFileInfo>
#include <QUrl>

namespace WebAddresses {

bool IsWebAddress(const QString& strAddress)
{
    // Strict parsing rejects malformed text instead of repairing it; trimming lets surrounding
    // blanks pass, and the scheme is compared in lower case, so "HTTPS" is accepted too.
    const QUrl url(strAddress.trimmed(), QUrl::StrictMode);
    const QString strScheme = url.scheme().toLower();
    return url.isValid() && (strScheme == u"http" || strScheme == u"https") && !url.host().isEmpty();
}

} // namespace WebAddresses

QStringList CHelpFiles::Places()
{
    CAppPaths& paths = CAppPaths::GetInstance();
    QStringList astrPlaces = {paths.GetInstalledDataFolder(), paths.GetProgramFolder()};
    // When both folders are the same, that folder is searched and listed only once.
    astrPlaces.removeDuplicates();
    return astrPlaces;
}

QString CHelpFiles::Find(const QString& strName)
{
    for (const QString& strPlace : Places()) {
        // The name is appended to the folder as it stands, so each place must end with a
        // separator; isFile also turns down a folder of that name.
        const QFileInfo file(strPlace + strName);
        if (file.isFile())
            return file.filePath();
    }
    return {};
}

QString CHelpFiles::MissingText(const QString& strName)
{
    QStringList astrPlaces;
    for (const QString& strPlace : Places())
        astrPlaces.append(QStringLiteral("    ") + strPlace);
    return Format("The file \"%s\" was not found. It was looked for in:\n%s", strName,
                  astrPlaces.join(u'\n'));
}
