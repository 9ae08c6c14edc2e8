// The machine key of protected values lost as it happens on a real machine: its file gone (a wiped
// folder, a hive copied to a machine without it) or replaced by another machine's key. What was
// protected before cannot be opened afterwards; the next protection makes or uses the key found.
#pragma once

#include "platform/crypto/ProtectedData.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

inline void RemoveMachineKey()
{
    ASSERT_TRUE(QFile::remove(ProtectedData::KeyPath())) << ProtectedData::KeyPath().toStdString();
}

inline void ReplaceMachineKey()
{
    QFile key(ProtectedData::KeyPath());
    ASSERT_TRUE(key.open(QIODevice::WriteOnly | QIODevice::Truncate)) << key.errorString().toStdString();
    QByteArray bytes(32, '\0');
    for (char& ch : bytes)
        ch = static_cast<char>(QRandomGenerator::global()->bounded(256));
    ASSERT_EQ(key.write(bytes), 32);
}

struct MACHINE_KEY_LOSS
{
    const char* pWhat;
    void (*lose)();
    // What the readers' text says of it (CRegistry::SecretErrorText).
    const char* pSaid;
};

inline constexpr MACHINE_KEY_LOSS MACHINE_KEY_LOSSES[] = {
    {"the machine key removed", RemoveMachineKey, "is missing"},
    {"the machine key replaced by another", ReplaceMachineKey,
     "is not a protected value of this machine (The data is invalid.)"},
};
