// The program that "ODBC Data Source Administrator" starts, in place of the system's own: the
// per-user profile value "CMainFrame::ODBCAdministrator", a string list of the program and its
// arguments (stored as "CMainFrame::ODBCAdministratorW"; a REG_MULTI_SZ written there by
// tarvex-reg reads the same). It is started from that list, never through a shell, and not
// waited for.
#pragma once

#include <QString>
#include <QStringList>

namespace OdbcAdministrator {

inline constexpr const char16_t* SETTING_NAME = u"CMainFrame::ODBCAdministrator";

// The program and its arguments; empty while none is set.
QStringList Command();
// Starts the program. False, with the reason, when there is none or it could not be started.
bool Start(QString& strError);

} // namespace OdbcAdministrator
