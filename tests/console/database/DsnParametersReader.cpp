// A second process that reads the connection parameters the way the alarms service does: its own
// registry store on the console's product key, then the protected value. Prints one line
// "name<TAB>parameters" per entry (UTF-8) and exits 0; exits 1 when the value cannot be loaded,
// with the reason on standard error when it is there but cannot be read.
#include "Common/ProductKeys.h"
#include "Common/Registry.h"
#include "console/database/DSNParameters.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    CRegistry registry;
    registry.Open(CRegKey::LocalMachine(), QString::fromUtf16(PRODUCT_KEY), QStringLiteral("Volatile"));
    CDSNParameters parameters(&registry);
    if (!parameters.Load()) {
        std::fputs((parameters.GetReadError() + u'\n').toUtf8().constData(), stderr);
        return 1;
    }
    QStringList astrDsns;
    parameters.GetDSNs(astrDsns);
    for (const QString& strDsn : std::as_const(astrDsns)) {
        QString strParameters;
        parameters.GetParameters(strDsn, strParameters);
        std::fputs((strDsn + u'\t' + strParameters + u'\n').toUtf8().constData(), stdout);
    }
    return 0;
}
