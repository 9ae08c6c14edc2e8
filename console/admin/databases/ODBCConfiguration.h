// What the ODBC configuration dialog reads and writes: the data source, archive period and update
// flag of each of the three databases (CDatabaseSettings) and the extra connection parameters per
// data source (CDSNParameters).
//
//     DATABASE_CHOICES choices = CODBCConfiguration::Load(*CDatabaseSettings::Get());
//     ... the user edits them ...
//     if (std::optional<QString> strRefusal = CODBCConfiguration::CheckDistinct(choices))
//         ... an "Error" box, nothing written ...
//     CODBCConfiguration::Save(choices, workingCopy, *CDatabaseSettings::Get(), *CDSNParameters::Get());
#pragma once

#include "platform/win32/Win32Types.h"

#include <QString>

#include <array>
#include <optional>

class CDatabaseSettings;
class CDSNParameters;

struct DATABASE_CHOICES
{
    // Primary, Secondary, Complete.
    std::array<QString, 3> astrDsn;
    // Primary and Secondary; Complete keeps everything.
    std::array<DWORD, 2> anHours{};
    std::array<BOOL, 2> abUpdate{};
};

class CODBCConfiguration
{
public:
    static constexpr const char16_t* DUPLICATE_TEXT = u"Each ODBC DSN can be used for one database only.";

    // What is stored: the configured data sources (also one that this run replaced by its
    // default after it failed at start-up), the periods and the update flags.
    static DATABASE_CHOICES Load(CDatabaseSettings& settings);

    // The refusal when two databases name the same data source (the driver manager does not tell
    // names apart by case), or a database names none.
    static std::optional<QString> CheckDistinct(const DATABASE_CHOICES& choices);

    // Writes the choices; when the working copy of the connection parameters was changed, saves it
    // as the shared store's value and makes the shared store read it back. Then checks the
    // structure of the three data sources, creating what is missing; the outcome goes to the
    // activity log. The choices must have passed CheckDistinct.
    static void Save(const DATABASE_CHOICES& choices, CDSNParameters& workingCopy,
                     CDatabaseSettings& settings, CDSNParameters& shared);
};
