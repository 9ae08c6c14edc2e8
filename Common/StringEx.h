// The string and string-list utilities that both programs use throughout.
#pragma once

#include "Common/Format.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <string>
#include <string_view>

using CUIntArray = QList<quint32>;

// The value of a hexadecimal digit (either case), -1 for any other character.
int HexDigitValue(QChar ch);

class CStringEx : public QString
{
public:
    CStringEx() = default;
    CStringEx(const QString& text) : QString(text) {}
    CStringEx(const char16_t* text) : QString(QString::fromUtf16(text)) {}

    // Pieces between separators, empty pieces included; an empty text gives no piece.
    void Split(QChar chSeparator, QStringList& astrOut) const;
    // Each piece as a signed 32-bit decimal number, read as far as it is a number (0 when not).
    void SplitNumbers(QChar chSeparator, CUIntArray& anOut) const;

    // Groups the digits of the integer part of a decimal number text in threes with ",".
    void FormatNumber();
    void FormatInt(quint32 nValue);
    void FormatSignedInt(qint32 nValue);
    void FormatIntSeparator(quint32 nValue, QChar chSeparator);

    // The text in the ANSI code page; characters it cannot hold become "?".
    QByteArray ToAnsi() const;
    // One blank between every two characters.
    void SpaceOut();
    // Replaces every occurrence left to right; TRUE when something was replaced.
    bool ReplaceNoCase(QStringView strOld, QStringView strNew, bool bCaseSensitive);
    void TrimLeftChar(QChar ch);
    int CountChar(QChar ch) const;

    template <typename... Args>
    void Format(CFormatString<std::type_identity_t<Args>...> format, const Args&... args)
    {
        *this = ::Format<Args...>(format, args...);
    }

    // The number text of a signed 32-bit value, read as the C library's atoi family reads it.
    static qint32 ToInt32(QStringView text);
    // The number text of an unsigned 32-bit value, read as strtoul reads it: a "-" negates modulo
    // 2^32 (so "%u" of a negative int reads back as that int), a value above the range gives the
    // largest one, no digits give 0.
    static quint32 ToUInt32(QStringView text);
    // The text on one line: a backslash, CR and LF (and TAB when asked) as "\\", "\r", "\n"
    // ("\t"). Any other character stays as it is.
    static QString BackslashEscaped(QStringView text, bool bTab = false);
};

class CStringArrayEx : public QStringList
{
public:
    CStringArrayEx() = default;
    CStringArrayEx(const QStringList& list) : QStringList(list) {}

    bool Contains(QStringView str) const;
    bool ContainsNoCase(QStringView str) const;
    // Index of the first equal element (ignoring case when bExact is false), or -1.
    int Find(QStringView str, bool bExact) const;
    // Index of the first element that contains the text, or -1.
    int FindSubstring(QStringView str, bool bCaseSensitive) const;

    void ReplaceCharInAll(QChar chOld, QChar chNew);
    void ReplaceInAll(QStringView strOld, QStringView strNew);
    void RemoveFirst(QStringView str);
    void RemoveString(QStringView str);
    void RemoveContaining(QStringView str);

    QString Join(QStringView strSeparator) const;

    // Formats one new element (at most MAX_FORMATTED_LENGTH characters) and returns its index.
    template <typename... Args>
    int AddFormat(CFormatString<std::type_identity_t<Args>...> format, const Args&... args)
    {
        QString strElement = ::Format<Args...>(format, args...);
        if (strElement.size() > MAX_FORMATTED_LENGTH)
            strElement.truncate(MAX_FORMATTED_LENGTH);
        append(strElement);
        return static_cast<int>(size() - 1);
    }
    static constexpr qsizetype MAX_FORMATTED_LENGTH = 65535;

    bool IsEqual(const QStringList& other) const;
    // Ordinal by UTF-16 unit, or with only the letters A to Z folded to lower case.
    void Sort(bool bCaseSensitive);
    void SortUnique();
    void Reverse();
    void RemoveDuplicates();
    void RemoveBlank();

    // The list packed as a multi-string: each element and a NUL, then one more NUL.
    std::u16string ToMultiSz(int& nLength) const;
    std::u16string GetMultiSz() const;
    // With nCount >= 1 reads exactly that many strings; otherwise reads up to the first empty
    // string. Never reads past the end of the buffer, terminated or not.
    void SetMultiSz(int nCount, std::u16string_view buffer);
};
