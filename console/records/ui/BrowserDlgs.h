// The record-details dialog of each data kind (RecordBrowserDlg.h): its template, caption, fields
// and texts.
#pragma once

#include "console/records/ui/RecordBrowserDlg.h"

// Shows an All Data record (severity, type, link and sender) with its record text in the pane.
class CAllBrowserDlg : public TRecordBrowserDlg<CLogRecordALL>
{
public:
    enum : quint32
    {
        IDD = 358
    };
    explicit CAllBrowserDlg(CAllBrowserOwner* pOwner);

protected:
    void FillFields() override;
    std::optional<QString> MakeText() const override;
};

class CWindowsBrowserDlg : public TRecordBrowserDlg<CLogRecordWindows>
{
public:
    enum : quint32
    {
        IDD = 166
    };
    // The text choices.
    enum : int
    {
        // The same order as CHOICES_WINDOWS; only TEXT_DESCRIPTION gives MakeText a text to show.
        TEXT_DESCRIPTION = 0,
        TEXT_DATA_BYTES = 1,
        TEXT_DATA_WORDS = 2,
    };
    explicit CWindowsBrowserDlg(CWindowsBrowserOwner* pOwner);

    // "Success", "Error", "Warning", "Information", "Audit success", "Audit failure", or the number.
    static QString TypeText(int nEventType);

protected:
    void FillFields() override;
    std::optional<QString> MakeText() const override;
};

// Shows an OpenVMS record, with its message in the pane converted to CR LF line ends.
class COpenVMSBrowserDlg : public TRecordBrowserDlg<CLogRecordOpenVMS>
{
public:
    enum : quint32
    {
        IDD = 362
    };
    explicit COpenVMSBrowserDlg(COpenVMSBrowserOwner* pOwner);

protected:
    void FillFields() override;
    std::optional<QString> MakeText() const override;
};

// Shows an Other record with the All Data fields, minus the link.
class COtherBrowserDlg : public TRecordBrowserDlg<CLogRecordOther>
{
public:
    enum : quint32
    {
        IDD = 368
    };
    explicit COtherBrowserDlg(COtherBrowserOwner* pOwner);

protected:
    void FillFields() override;
    std::optional<QString> MakeText() const override;
};

// Shows an SNMP trap, whose pane lists the variables split at commas, one per line.
class CSnmpBrowserDlg : public TRecordBrowserDlg<CLogRecordSNMP>
{
public:
    enum : quint32
    {
        IDD = 352
    };
    explicit CSnmpBrowserDlg(CSnmpBrowserOwner* pOwner);

    // Each piece of the text, stripped at both ends, followed by "\r\n".
    static void AppendLine(QString& strText, const QString& strPiece);

protected:
    void FillFields() override;
    std::optional<QString> MakeText() const override;
};

class CSyslogBrowserDlg : public TRecordBrowserDlg<CLogRecordSyslog>
{
public:
    enum : quint32
    {
        IDD = 349
    };
    enum : int
    {
        // The same order as CHOICES_SYSLOG; TEXT_ORIGINAL selects the original text, and any other
        // value selects the message.
        TEXT_MESSAGE = 0,
        TEXT_ORIGINAL = 1,
    };
    explicit CSyslogBrowserDlg(CSyslogBrowserOwner* pOwner);

protected:
    void FillFields() override;
    std::optional<QString> MakeText() const override;
};
