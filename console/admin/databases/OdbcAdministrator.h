// The program that "ODBC Data Source Administrator" starts, in place of the system's own: the
// per-user profile value "CMainFrame::ODBCAdministrator", a string list of the program and its
// arguments (stored as "CMainFrame::ODBCAdministratorW"; a REG_MULTI_SZ written there by
// tarvex-reg reads the same), or one text split at blanks with double quotes. The main frame
// starts it as an outside program (COutsideProgram), never through a shell, and not waited for.
#pragma once

namespace OdbcAdministrator {

inline constexpr const char16_t* SETTING_NAME = u"CMainFrame::ODBCAdministrator";

} // namespace OdbcAdministrator
