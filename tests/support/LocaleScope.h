// Pins what the date and time texts depend on, for as long as the object lives.
#pragma once

#include <QLocale>
#include <QString>

#include <optional>
#include <string>

// The user's locale (QLocale's default), e.g. "de_DE" or "en_US".
class CLocaleScope
{
public:
    explicit CLocaleScope(const QString& strName);
    explicit CLocaleScope(const QLocale& locale);
    ~CLocaleScope();
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    QLocale m_previous;
};

// The local time zone (TZ), e.g. "Europe/Berlin" or "UTC".
class CTimeZoneScope
{
public:
    explicit CTimeZoneScope(const char* pszZone);
    ~CTimeZoneScope();
    CTimeZoneScope(const CTimeZoneScope&) = delete;
    CTimeZoneScope& operator=(const CTimeZoneScope&) = delete;

private:
    std::optional<std::string> m_previous;
};
