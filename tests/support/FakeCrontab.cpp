/*
 * Writes a shell script named crontab into a temporary folder and puts that folder first on PATH;
 * the destructor puts the previous PATH back. The script keeps the table in a file beside it. It
 * answers -l with the table, or with an error and exit 1 when there is none. It replaces the table
 * from standard input on -, writing a new file and then renaming it. Anything else gets a usage
 * error.
 */
#include "tests/support/FakeCrontab.h"

#include <QFile>

#include <gtest/gtest.h>

CFakeCrontab::CFakeCrontab()
{
    EXPECT_TRUE(m_dir.isValid());
    SetProgram("#!/bin/sh\n"
               "table=\"$(dirname \"$0\")/table\"\n"
               "case \"$1\" in\n"
               "-l) if [ ! -f \"$table\" ]; then echo \"no crontab for $(id -un)\" >&2; "
               "exit 1; fi; cat \"$table\" ;;\n"
               "-) cat > \"$table.new\" && mv \"$table.new\" \"$table\" ;;\n"
               "*) echo \"usage\" >&2; exit 1 ;;\n"
               "esac\n");
    m_previousPath = qgetenv("PATH");
    // Prepending makes this script win over any other crontab on PATH.
    qputenv("PATH", m_dir.path().toLocal8Bit() + ":" + m_previousPath);
}

CFakeCrontab::~CFakeCrontab()
{
    qputenv("PATH", m_previousPath);
}

QByteArray CFakeCrontab::Table() const
{
    QFile file(FilePath(QStringLiteral("table")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void CFakeCrontab::SetTable(const QByteArray& table) const
{
    QFile file(FilePath(QStringLiteral("table")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(table);
}

void CFakeCrontab::SetProgram(const QByteArray& script) const
{
    WriteScript(FilePath(QStringLiteral("crontab")), script);
}

void CFakeCrontab::WriteScript(const QString& strPath, const QByteArray& script)
{
    QFile file(strPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(script);
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}
