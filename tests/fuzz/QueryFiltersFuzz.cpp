// Filter texts through the real parsing and composing, for every database system the dialect knows:
// whatever the texts, nothing of them may stand in the WHERE clause outside a string literal but a
// checked number, and every literal must read back as the value it was made from. PostgreSQL's
// clause is read twice, as a session with standard_conforming_strings on reads it and as one with
// it off, where a backslash in a plain literal escapes the character after it.
//
// The input: the first byte picks the kind, the rest are the kind's filter texts in their order,
// separated by NUL bytes. Every filter of the kind is switched on.
#include "console/records/LogQuery.h"
#include "platform/odbc/SqlDialect.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QStringList>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Dbms = CSqlDialect::Dbms;

std::unique_ptr<CLogQueryCore> NewQuery(std::uint8_t nKind)
{
    switch (nKind % 6) {
    case 0:
        return std::make_unique<CLogQueryALL>();
    case 1:
        return std::make_unique<CLogQueryOther>();
    case 2:
        return std::make_unique<CLogQueryOpenVMS>();
    case 3:
        return std::make_unique<CLogQuerySNMP>();
    case 4:
        return std::make_unique<CLogQuerySyslog>();
    default:
        return std::make_unique<CLogQueryWindows>();
    }
}

// How a system reads the clause.
struct SQL_RULES
{
    bool bBracketNames;    // [name]
    bool bEscapeStrings;   // E'...' takes backslash escapes
    bool bPlainEscapes;    // so does '...' (PostgreSQL with standard_conforming_strings off)
    bool bBracketPatterns; // LIKE escapes with "[%]"; else with a backslash
};

struct TOKEN
{
    enum class Type
    {
        Word,
        Number,
        Literal,
        Punctuation,
    } type;
    // A literal's value as the server reads it.
    QString strText;
};

bool IsAsciiDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

bool IsWordChar(QChar ch)
{
    return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || IsAsciiDigit(ch) || ch == u'_';
}

// The character that a backslash escape stands for in PostgreSQL.
QChar Unescaped(QChar ch)
{
    switch (ch.unicode()) {
    case 'b':
        return u'\b';
    case 'f':
        return u'\f';
    case 'n':
        return u'\n';
    case 'r':
        return u'\r';
    case 't':
        return u'\t';
    default:
        return ch;
    }
}

// The tokens of a composed clause; nothing when a literal or name does not end, or a character
// stands where the composing never puts one.
std::optional<std::vector<TOKEN>> Tokens(const QString& strSql, const SQL_RULES& rules)
{
    std::vector<TOKEN> tokens;
    const qsizetype n = strSql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar ch = strSql[i];
        // Words are read whole, so an "E" here starts one.
        const bool bEscapeString =
            rules.bEscapeStrings && (ch == u'E' || ch == u'e') && i + 1 < n && strSql[i + 1] == u'\'';
        if (ch == u' ') {
            ++i;
        } else if (ch == u'\'' || bEscapeString) {
            const bool bEscapes = bEscapeString || rules.bPlainEscapes;
            QString strValue;
            qsizetype j = i + (bEscapeString ? 2 : 1);
            for (;;) {
                if (j >= n)
                    return std::nullopt;
                if (bEscapes && strSql[j] == u'\\') {
                    if (j + 1 >= n)
                        return std::nullopt;
                    strValue += Unescaped(strSql[j + 1]);
                    j += 2;
                } else if (strSql[j] == u'\'') {
                    if (j + 1 < n && strSql[j + 1] == u'\'') {
                        strValue += u'\'';
                        j += 2;
                    } else {
                        ++j;
                        break;
                    }
                } else {
                    strValue += strSql[j++];
                }
            }
            tokens.push_back({TOKEN::Type::Literal, strValue});
            i = j;
        } else if (rules.bBracketNames && ch == u'[') {
            const qsizetype nClose = strSql.indexOf(u']', i);
            if (nClose < 0)
                return std::nullopt;
            tokens.push_back({TOKEN::Type::Word, strSql.mid(i + 1, nClose - i - 1)});
            i = nClose + 1;
        } else if (IsWordChar(ch)) {
            qsizetype j = i;
            while (j < n && IsWordChar(strSql[j]))
                ++j;
            const QString strWord = strSql.mid(i, j - i);
            const bool bNumber = std::all_of(strWord.begin(), strWord.end(), IsAsciiDigit);
            tokens.push_back({bNumber ? TOKEN::Type::Number : TOKEN::Type::Word, strWord});
            i = j;
        } else if (QStringView(u"()=<>,&+").contains(ch)) {
            tokens.push_back({TOKEN::Type::Punctuation, QString(ch)});
            ++i;
        } else {
            return std::nullopt;
        }
    }
    return tokens;
}

// A contains pattern ("%value%") read back to its value; nothing when a wildcard of the value was
// left unescaped or an escape does not end.
std::optional<QString> PatternValue(const QString& strPattern, bool bBrackets)
{
    if (strPattern.size() < 2 || !strPattern.startsWith(u'%') || !strPattern.endsWith(u'%'))
        return std::nullopt;
    const QString strInner = strPattern.mid(1, strPattern.size() - 2);
    QString strValue;
    for (qsizetype i = 0; i < strInner.size(); ++i) {
        const QChar ch = strInner[i];
        if (bBrackets && ch == u'[') {
            if (i + 2 >= strInner.size() || strInner[i + 2] != u']')
                return std::nullopt;
            strValue += strInner[i + 1];
            i += 2;
        } else if (!bBrackets && ch == u'\\') {
            if (i + 1 >= strInner.size())
                return std::nullopt;
            strValue += strInner[++i];
        } else if (ch == u'%' || ch == u'_') {
            return std::nullopt;
        } else {
            strValue += ch;
        }
    }
    return strValue;
}

bool IsCheckedNumber(const QString& strValue)
{
    const QString strTrimmed = strValue.trimmed();
    return !strTrimmed.isEmpty() && strTrimmed.size() <= 10 &&
           std::all_of(strTrimmed.begin(), strTrimmed.end(), IsAsciiDigit);
}

// A value that a filter puts into a literal.
struct EXPECTED_LITERAL
{
    QString strValue;
    bool bPattern;
};

// The same query with every text value replaced by "x" and every number by "1" (a value that is
// no number by "x", which is refused as well): a clause whose tokens outside the literals nothing
// of the user's texts can have shaped.
CLogQueryCore NeutralQuery(const CLogQueryCore& query, std::vector<EXPECTED_LITERAL>& expected)
{
    CLogQueryCore neutral(query);
    const QUERY_KIND& kind = query.Kind();
    for (size_t i = 0; i < kind.filters.size(); ++i) {
        const FILTER_TEXT text = ParseFilterText(query.Filter(int(i)));
        QStringList astrNeutral;
        for (const FILTER_VALUE& value : text.values) {
            if (kind.filters[i].bNumeric) {
                astrNeutral.append(IsCheckedNumber(value.strValue) ? QStringLiteral("1")
                                                                   : QStringLiteral("x"));
            } else {
                astrNeutral.append(QStringLiteral("x"));
                expected.push_back({value.strValue, !text.bExact});
            }
        }
        neutral.Filter(int(i)) = (text.bExact ? QStringLiteral("=") : QString()) + astrNeutral.join(u'|');
    }
    return neutral;
}

void CheckClause(const CLogQueryCore& query, const CLogQueryCore& neutral,
                 const std::vector<EXPECTED_LITERAL>& expected, const CSqlDialect& dialect,
                 const SQL_RULES& rules)
{
    const std::optional<std::vector<TOKEN>> tokens = Tokens(query.ComposeFor(dialect).strWhere, rules);
    Fuzz::Check(tokens.has_value(), "the clause reads as SQL: every literal and name ends");
    const std::optional<std::vector<TOKEN>> shape = Tokens(neutral.ComposeFor(dialect).strWhere, rules);
    Fuzz::Check(shape.has_value(), "the neutral clause reads as SQL");
    Fuzz::Check(tokens->size() == shape->size(), "the filter texts add no token outside a literal");
    size_t nLiteral = 0;
    for (size_t k = 0; k < tokens->size(); ++k) {
        const TOKEN& token = (*tokens)[k];
        const TOKEN& neutralToken = (*shape)[k];
        Fuzz::Check(token.type == neutralToken.type, "the filter texts change no token outside a literal");
        switch (token.type) {
        case TOKEN::Type::Word:
        case TOKEN::Type::Punctuation:
            Fuzz::Check(token.strText == neutralToken.strText, "the filter texts change no word or sign");
            break;
        case TOKEN::Type::Number:
            Fuzz::Check(token.strText == neutralToken.strText ||
                            (neutralToken.strText == u"1" && IsCheckedNumber(token.strText)),
                        "a number outside a literal is a checked number of a filter");
            break;
        case TOKEN::Type::Literal: {
            // The escape character of a LIKE is the composing's own.
            if (k > 0 && (*tokens)[k - 1].strText.compare(u"ESCAPE", Qt::CaseInsensitive) == 0) {
                Fuzz::Check(token.strText == neutralToken.strText, "the LIKE escape character is fixed");
                break;
            }
            Fuzz::Check(nLiteral < expected.size(), "no literal beyond the filters' values");
            const EXPECTED_LITERAL& value = expected[nLiteral++];
            const std::optional<QString> strRead =
                value.bPattern ? PatternValue(token.strText, rules.bBracketPatterns) : token.strText;
            Fuzz::Check(strRead == value.strValue, "a literal reads back as the filter's value");
            break;
        }
        }
    }
    Fuzz::Check(nLiteral == expected.size(), "every value of the filters has its literal");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::UseTemporaryRoot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    if (nSize == 0)
        return 0;
    std::unique_ptr<CLogQueryCore> pQuery = NewQuery(pData[0]);
    const QUERY_KIND& kind = pQuery->Kind();
    const QList<QByteArray> texts = Fuzz::Bytes(pData + 1, nSize - 1).toByteArray().split('\0');
    unsigned nFlags = 0;
    for (size_t i = 0; i < kind.filters.size(); ++i) {
        nFlags |= kind.filters[i].nFlag;
        if (qsizetype(i) < texts.size())
            pQuery->Filter(int(i)) = QString::fromUtf8(texts[qsizetype(i)]);
    }
    pQuery->SetFlags(nFlags);

    std::vector<EXPECTED_LITERAL> expected;
    const CLogQueryCore neutral = NeutralQuery(*pQuery, expected);
    const struct
    {
        Dbms dbms;
        SQL_RULES rules;
    } SYSTEMS[] = {
        {Dbms::SqlServer, {true, false, false, true}},   {Dbms::Access, {true, false, false, true}},
        {Dbms::Oracle, {true, false, false, false}},     {Dbms::Sqlite, {true, false, false, false}},
        {Dbms::PostgreSql, {false, true, false, false}}, {Dbms::PostgreSql, {false, true, true, false}},
    };
    for (const auto& system : SYSTEMS)
        CheckClause(*pQuery, neutral, expected, CSqlDialect::Get(system.dbms), system.rules);
    return 0;
}
