// Definition files made of keyed lines: "%03u %s", a field number and its value, one field of a
// record per line, with a line "-@-" after each record and the text file's "#" header block in
// front. The record layouts belong to the definition lists that derive from this class.
//
// A line break in a value (a text of several lines) would start a line of its own, and a
// character above the file's single byte (Cyrillic, an en dash, an emoji) would be lost. Such a
// value is written as "%03u~" and the value with each backslash, CR and LF written as "\\", "\r"
// and "\n", and each UTF-16 unit above 255 as "\u" and four hex digits (a surrogate pair as two).
// Every other value is written as it stands, and no writer ever put anything but a blank after the
// three digits, so every line of an earlier file reads as it did, backslashes and all; and as
// earlier writers of the "~" form doubled every backslash, none of their lines holds a "\u".
#pragma once

#include "Common/StringEx.h"
#include "platform/win32/Win32Types.h"

#include <QString>
#include <QStringList>

class CKeyedLineFile
{
public:
    virtual ~CKeyedLineFile() = default;

    // The line that ends a record.
    static constexpr QStringView RECORD_END = u"-@-";

    // The file's lines without the "#" lines; false for a missing or empty file.
    static bool ReadFile(const QString& strPath, QStringList& astrLines);
    // What a list file gave: data lines, nothing (a missing, empty or header-only file is an empty
    // list), or something at the path that cannot be read (not a plain file, too large).
    enum class ListRead
    {
        DATA,
        NOTHING,
        UNREADABLE,
    };
    // Every line of the file, "#" lines included, so that index + 1 is a line's number in the
    // file. UNREADABLE comes with *pstrError saying "<strNotRead>: <why>.".
    static ListRead ReadNumberedLines(const QString& strPath, QStringList& astrLines, QStringView strNotRead,
                                      QString* pstrError);
    // The error of a list read only up to a damaged line: the file, the line's number and text
    // (shortened for a message box), what the line is not ("definition") and how many records
    // ("queries") came before it.
    static QString DamagedLineError(const QString& strPath, int nLine, const QString& strLine,
                                    const QString& strLineKind, int nRead, const QString& strRecords);
    // Writes the header block with strContents and the lines (see CTextFile::WriteWithHeader).
    static bool WriteFile(const QString& strPath, const QStringList& astrLines, const QString& strContents,
                          QString* pstrError = nullptr);

    // Keyed-line builders; a text with a line break or a character above 255 gets the escaped form. Numbers
    // are written in the C locale: "%u", and "%.20f" for doubles (dates are stored as their day count).
    static void AddString(QStringList& astrLines, unsigned nField, const QString& strValue);
    static void AddBool(QStringList& astrLines, unsigned nField, quint8 byValue);
    static void AddUInt(QStringList& astrLines, unsigned nField, quint32 nValue);
    static void AddDWord(QStringList& astrLines, unsigned nField, DWORD dwValue);
    static void AddDouble(QStringList& astrLines, unsigned nField, double dValue);
    // The numbers joined by TAB.
    static void AddUIntArray(QStringList& astrLines, unsigned nField, const CUIntArray& anValues);
    // The texts joined by the separator; an empty list gives an empty value.
    static void AddStringArray(QStringList& astrLines, unsigned nField, const QStringList& astrValues,
                               QChar chSeparator);

    // Reading a line that ReadFile returned: the record end; else the field number (the first
    // three characters as a decimal number, 0 when they hold none, so a blank or malformed line
    // names no field) and the value (from the fifth character on, empty for a shorter line).
    static bool IsRecordEnd(QStringView strLine) { return strLine == RECORD_END; }
    // The form the files are written in: three digits, then a blank and the value or "~" and the
    // escaped value (a line cut after the digits has an empty value). Any other line is damage.
    static bool IsKeyedLine(QStringView strLine);
    static int GetFieldNumber(QStringView strLine);
    // The value as it was given to AddString: an escaped one with its line breaks and characters
    // again.
    static QString GetFieldValue(const QString& strLine);
    // The error of a record left out for a damaged line (strRecord: e.g. the query "x"): the
    // file, the line's number and text (shortened for a message box) and what the line is not.
    static QString SkippedRecordError(const QString& strPath, int nLine, const QString& strLine,
                                      const QString& strLineKind, const QString& strRecord);

    // The character after the field number of an escaped value.
    static constexpr QChar ESCAPED_MARK = u'~';
};

// A list read only up to a damaged line must not silently replace the rest of that file: the
// keeper remembers the damaged file, and the list's next write of it first keeps the file as
// "<file>.damaged" (said in the activity log).
class CDamagedFileKeeper
{
public:
    void MarkDamaged(const QString& strPath) { m_strPath = strPath; }
    // The file was read whole: no copy is needed for it any more.
    void MarkRead(const QString& strPath);
    // CKeyedLineFile::WriteFile after keeping a damaged file; strNotSaved ends the error when the
    // copy fails ("the queries were not saved").
    bool WriteFile(const QString& strPath, const QStringList& astrLines, const QString& strContents,
                   const QString& strNotSaved, QString* pstrError);

private:
    bool IsDamaged(const QString& strPath) const;

    QString m_strPath;
};
