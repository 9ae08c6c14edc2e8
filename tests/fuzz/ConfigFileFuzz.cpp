// The alarms service's configuration file: read as the service reads it at start, then every
// key the service uses taken as a text, a number and a command, and the listener's and the
// actions' settings made from it.
#include "alarmsvc/AlarmActions.h"
#include "alarmsvc/AlarmListener.h"
#include "alarmsvc/ConfigFile.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

const CONFIG_KEY* const KEYS[] = {
    &CONFIG_MESSAGE_PORT,
    &CONFIG_LISTEN_ADDRESS,
    &CONFIG_ALLOWED_PEERS,
    &CONFIG_MAX_LINKS,
    &CONFIG_SCRIPT_HOST,
    &CONFIG_SOUND_PLAYER,
    &CONFIG_NETSEND_COMMAND,
    &CONFIG_SCRIPT_TIMEOUT,
    &CONFIG_SOUND_TIMEOUT,
    &CONFIG_NETSEND_TIMEOUT,
    &CONFIG_SPEECH_TIMEOUT,
    &CONFIG_SMTP_PORT,
    &CONFIG_SMTP_ALLOW_UNENCRYPTED_AUTH,
    &CONFIG_SMTP_CA_FILE,
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::UseTemporaryRoot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    CConfigFile config(Fuzz::WriteInput(QStringLiteral("Sentrova/Sentrova.cfg"), pData, nSize));
    Fuzz::Check(config.Load(), "a trusted configuration file is read");
    for (const CONFIG_KEY* pKey : KEYS) {
        (void)config.GetValue(*pKey);
        (void)config.GetCommand(*pKey);
        (void)config.GetNumber(*pKey, 0);
    }

    const LISTENER_SETTINGS listener = LISTENER_SETTINGS::FromConfig(config);
    (void)listener.Port();
    Fuzz::Check(listener.nMaxLinks >= 1, "at least one link is served");
    for (const IPV4_RANGE& range : listener.allowedPeers) {
        Fuzz::Check(range.nBits >= 0 && range.nBits <= 32, "a range has 0 to 32 bits");
        Fuzz::Check(range.Contains(range.nAddress), "a range holds its own address");
    }
    (void)ALARM_ACTION_SETTINGS::FromConfig(config);
    return 0;
}
