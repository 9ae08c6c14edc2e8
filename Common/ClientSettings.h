// The console's per-user settings: window and dialog options, column layouts, rectangles, recent
// lists. Every value lives in the one section "Client" of the user's profile key
//     HKEY_CURRENT_USER\Software\TARVEX AG\Quendra\VantrelConsole\Client
// and callers name it after the class and member it belongs to ("CPollEvents::m_bDebug").
// Settings never fail for the caller: a missing or unreadable value gives the default, and a
// write that fails changes nothing.
#pragma once

#include "Common/StringEx.h"
#include "platform/registry/RegKey.h"
#include "platform/win32/Win32Types.h"

#include <QRect>
#include <QString>
#include <QStringList>

class CClientSettings
{
public:
    virtual ~CClientSettings() = default;

    static CClientSettings* GetInstance();

    // The section's key below HKEY_CURRENT_USER.
    static QString SectionPath();

    int GetInt(const QString& strName, int nDefault) const;
    void SetInt(const QString& strName, int nValue);
    // TRUE exactly when the stored number is 1; a flag is stored as given.
    BOOL GetBool(const QString& strName, BOOL bDefault) const;
    void SetBool(const QString& strName, BOOL bValue);
    QString GetString(const QString& strName, const QString& strDefault = {}) const;
    void SetString(const QString& strName, const QString& strValue);
    // The bytes of a binary value (REG_BINARY); empty when it is missing or of another type.
    QByteArray GetBinary(const QString& strName) const;
    // The value as it was set, or why not: ERROR_FILE_NOT_FOUND when there is none; a secret that
    // cannot be opened has value.nOpenError set. For a reader that must tell "no value" from "a
    // value that cannot be read" (a password).
    DWORD QueryValue(const QString& strName, RegValue& value) const;

    // Integer lists are stored as one text, "%d" values joined by ","; a piece that is no
    // number reads as 0.
    void SetIntArray(const QString& strName, const CUIntArray& anValues);
    void GetIntArray(const QString& strName, CUIntArray& anValues) const;

    // A rectangle is stored under "<name> rect" as the integer list top, bottom, left, right,
    // with right and bottom just outside the rectangle as Windows counts them (a QRect's
    // left + width and top + height). A stored list of any other length gives the default.
    void SetRect(const QString& strName, const QRect& rc);
    QRect GetRect(const QString& strName, const QRect& rcDefault) const;

    // A string list is stored under "<name>W" as a binary block of the strings in UTF-16, each
    // followed by one NUL; empty strings are kept.
    void SetStringArray(const QString& strName, const QStringList& astrValues);
    void GetStringArray(const QString& strName, QStringList& astrValues) const;

    // "Dialog %u Control %u".
    static QString MakeDialogKey(unsigned nDialog, unsigned nControl);
    int GetDialogInt(unsigned nDialog, unsigned nControl, int nDefault) const;
    void SetDialogInt(unsigned nDialog, unsigned nControl, int nValue);
    QString GetDialogString(unsigned nDialog, unsigned nControl, const QString& strDefault = {}) const;
    void SetDialogString(unsigned nDialog, unsigned nControl, const QString& strValue);
};
