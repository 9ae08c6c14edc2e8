// The two secrets that the console shares with its agents: the text at the head of every
// message key and the initialisation vector of the chain. The agents in the field carry the
// built-in values, so those stay the defaults; a site whose agents were given others sets them in
// the product key as protected values (platform/crypto/ProtectedData.h), which only the admin
// group can read:
//
//     AgentKeyText   11 printable ASCII characters
//     AgentIV        16 hexadecimal digits (8 bytes)
//
// e.g. "tarvex-reg machine set 'SOFTWARE\Tarvex AG\Corvane' AgentIV protected -" with the value
// on standard input. No text of this file ever contains a secret's value.
#pragma once

#include "console/admin/agents/Blowfish.h"
#include "platform/win32/Win32Types.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

struct AGENT_SECRETS
{
    QByteArray keyText;
    CBlowfish::IV iv{};

    ~AGENT_SECRETS();

    // The key of one message type: the key text and the type as eight upper-case hexadecimal
    // digits ("%08X"), without a terminating NUL.
    QByteArray MessageKey(std::uint32_t nType) const;
};

class CAgentSecrets
{
public:
    static constexpr const char* KEY_TEXT_VALUE = "AgentKeyText";
    static constexpr const char* IV_VALUE = "AgentIV";
    static constexpr qsizetype KEY_TEXT_LENGTH = 11;

    // The values that the agents are built with.
    static AGENT_SECRETS Defaults();

    // The secrets of this machine: each value of the product key that is set, else its default.
    // FALSE with the reason when a value is set but cannot be read, is not protected with this
    // machine's key, or has the wrong form.
    static BOOL Load(AGENT_SECRETS& secrets, QString& strError);
};
