// Names both programs must spell alike: the console writes to the alarms key what the alarms
// service reads there, the service reads the console's data sources from the product key, and
// the console sends its alarm records to the port the service listens on.
#pragma once

// Keys below HKEY_LOCAL_MACHINE. The product key holds the console's settings and data sources;
// the alarms key the settings of the alarms service and of the console's alarm sender, with the
// volatile subkey for what lasts only until the next reboot.
inline constexpr const char16_t* PRODUCT_KEY = u"SOFTWARE\\Tarvex AG\\Corvane";
inline constexpr const char16_t* ALARMS_KEY = u"SOFTWARE\\Tarvex AG\\Alarms";
inline constexpr const char16_t* ALARMS_VOLATILE_KEY = u"Volatile";

// The alarm listener's TCP port, as decimal text, when the service's configuration file
// (MESSAGE_PORT) or the console's alarms key ("AlarmPort") does not set one.
inline constexpr const char16_t* DEFAULT_ALARM_PORT = u"7261";
