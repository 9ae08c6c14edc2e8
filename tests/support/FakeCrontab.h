// A crontab program of our own first on PATH, for its lifetime: it keeps the user's table in a file
// of a temporary folder and answers "-l" and "-" as the real one does, so that the crontab backend
// runs for real without touching the user's own table.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class CFakeCrontab
{
public:
    CFakeCrontab();
    ~CFakeCrontab();
    CFakeCrontab(const CFakeCrontab&) = delete;
    CFakeCrontab& operator=(const CFakeCrontab&) = delete;

    // The folder of the program and its table; tests may keep files of their own there.
    QString Folder() const { return m_dir.path(); }
    QString FilePath(const QString& strName) const { return m_dir.filePath(strName); }

    // The table as the program keeps it; empty when there is none.
    QByteArray Table() const;
    void SetTable(const QByteArray& table) const;
    // Replaces the program by another script (one that fails, say).
    void SetProgram(const QByteArray& script) const;

    // Writes an executable script.
    static void WriteScript(const QString& strPath, const QByteArray& script);

private:
    QTemporaryDir m_dir;
    QByteArray m_previousPath;
};
