// The programs that actions start, played by tests/alarmsvc/fake-action-program.sh: it records
// the arguments it was given, prints, fails or hangs as its options say.
#pragma once

#include "alarmsvc/ActionProgram.h"

#include <QString>
#include <QStringList>

class CFakeActionProgram
{
public:
    // Records into a fresh file below the test's root.
    explicit CFakeActionProgram(const QString& strName = QStringLiteral("fake"));

    // The program with these options before the arguments that the action adds; "--record" is
    // added first.
    ACTION_PROGRAM Program(const QString& strWhat, const QStringList& astrOptions = {},
                           unsigned nTimeoutSeconds = 60) const;
    // The same as a configuration value.
    QString CommandText(const QStringList& astrOptions = {}) const;

    // The arguments of every run, each run's arguments followed by "--".
    QStringList Recorded() const;
    const QString& RecordPath() const { return m_strRecord; }

    static QString ScriptPath();

private:
    QString m_strRecord;
};
