// Conversion between UTF-16 and the ANSI code page (Windows-1252), one byte per character.
// The system's own text files and some wire fields keep this form.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Every character without a Windows-1252 form (a surrogate pair counts as one character)
// becomes "?".
QByteArray ToAnsi(QStringView text);

// Every byte maps to one UTF-16 character; the five bytes that Windows-1252 leaves undefined
// map to the control characters of the same number, as Windows does.
QString FromAnsi(QByteArrayView bytes);
