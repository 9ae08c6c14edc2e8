// What the Help and Web menus open besides the windows: the project's web addresses and the help
// files installed with the program.
#pragma once

#include <QString>
#include <QStringList>

// The project's web addresses, the About box's too: one place to change them.
namespace WebAddresses {

inline constexpr const char16_t* HOME_PAGE = u"https://www.tarvex.example/";
inline constexpr const char16_t* DOWNLOADS = u"https://www.tarvex.example/downloads/";
// The diff tool that the report window starts by default.
inline constexpr const char16_t* DIFF_TOOL = u"https://meldmerge.org/";

// Whether the text is an http or https address with a host: the web storage's address comes from
// an FTP server's reply, and anything else (file:, a script, a program) is never handed on.
bool IsWebAddress(const QString& strAddress);

} // namespace WebAddresses

// A file that comes with the program (the user guide, the syslog protocol, the web interface).
// Packages put it into the installed data folder; the build tree has it beside the programs.
class CHelpFiles
{
public:
    static constexpr const char16_t* USER_GUIDE = u"TarvexVantrel.pdf";
    static constexpr const char16_t* SYSLOG_PROTOCOL = u"RFC3164.pdf";
    static constexpr const char16_t* WEB_INTERFACE = u"Web/index.html";

    // The folders looked in, in order: the installed data folder, then the program folder.
    static QStringList Places();
    // The file's path in the first place that has it; empty when none has.
    static QString Find(const QString& strName);
    // The box's text when no place has it: the name and every place looked in.
    static QString MissingText(const QString& strName);
};
