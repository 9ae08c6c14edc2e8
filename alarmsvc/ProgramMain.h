// The alarms service program: ProgramMain prepares the registry store, the service log and the
// data folders, builds the one service object and hands control to CServiceBase::Start; when
// that returns the process ends, and ExitHandler may restart the service.
#pragma once

#include <QString>

// The service's names and texts.
inline constexpr const char16_t* SERVICE_NAME = u"TarvexSentrova";
inline constexpr const char16_t* SERVICE_DISPLAY_NAME = u"Tarvex Central Alarms Service";
// "Alarmsr" is the description's exact text, spelled so on purpose: do not correct it.
inline constexpr const char16_t* SERVICE_DESCRIPTION = u"Tarvex Central Alarmsr Service";

// The fixed notice line of the banner: the program's copyright.
QString ServiceNotice();

// Never returns: ends the process with exit code 0.
[[noreturn]] void ProgramMain(int argc, char** argv);

// Runs as the process ends, when CServiceBase::Start has returned: restarts the service when
// RestartService is 1.
void ExitHandler();
