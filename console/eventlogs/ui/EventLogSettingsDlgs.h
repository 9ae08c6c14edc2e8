// The five small dialogs of the Event Log Manager: Audit Policy, Maximum Size, Retention, Backup
// and Crash on Audit Fail. They only collect values (the rules are EventLogSettings.h); the
// manager writes them to the selected logs and computers. Cancel changes nothing, not even the
// choices the dialogs remember in the profile.
#pragma once

#include "console/eventlogs/EventLogSettings.h"
#include "console/ui/BaseDialog.h"

#include <QAbstractSpinBox>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// An edit box with a spin control attached: the box keeps what the user types (digits, and the
// digit-group separators that the arrows write when bGrouped is set), the arrows move its number
// in steps within the range and write it back. What the number means is for the dialog to say.
class CSpinEdit : public QAbstractSpinBox
{
    Q_OBJECT

public:
    CSpinEdit(int nMin, int nMax, int nStep, int nMaxLength, bool bGrouped, QWidget* pParent);

    QLineEdit* Edit() const { return lineEdit(); }
    void SetNumber(quint32 nValue);
    void stepBy(int nSteps) override;

protected:
    StepEnabled stepEnabled() const override;
    QValidator::State validate(QString& strInput, int& nPos) const override;

private:
    quint32 Number() const;

    int m_nMin;
    int m_nMax;
    int m_nStep;
    bool m_bGrouped;
};

// "Audit Policy": auditing on or off, and per category whether it changes and to what.
class CAuditSettings : public CBaseDialog
{
    Q_OBJECT

public:
    enum : quint32
    {
        IDD = 206
    };
    enum : qint32
    {
        IDC_ENABLE = 1116,
    };

    // Loads the 28 switches the last OK stored.
    explicit CAuditSettings(QWidget* pParent);

    QCheckBox* GetCheckBox(qint32 nID) const;
    QLabel* GetUnchangedLabel(int nRow) const { return m_apUnchanged[size_t(nRow)]; }
    QPushButton* GetOkButton() const { return m_pOk; }

    // What OK took.
    BOOL m_bEnable = FALSE;
    std::array<DWORD, AUDIT_CATEGORY_COUNT> m_adwOptions{};

public slots:
    void accept() override;

protected:
    BOOL OnInitDialog() override;

private:
    void UpdateControls();

    std::array<EventLogSettings::AUDIT_SWITCHES, EventLogSettings::AUDIT_ROW_COUNT> m_rows{};
    QCheckBox* m_pEnable = nullptr;
    std::array<QCheckBox*, EventLogSettings::AUDIT_ROW_COUNT> m_apCheck{};
    std::array<QCheckBox*, EventLogSettings::AUDIT_ROW_COUNT> m_apSuccess{};
    std::array<QCheckBox*, EventLogSettings::AUDIT_ROW_COUNT> m_apFailure{};
    std::array<QLabel*, EventLogSettings::AUDIT_ROW_COUNT> m_apUnchanged{};
    QPushButton* m_pOk = nullptr;
};

// "Maximum Size": a size in KB, opening at 512 every time.
class CEventLogMaxSizeDlg : public CBaseDialog
{
    Q_OBJECT

public:
    enum : quint32
    {
        IDD = 207
    };
    enum : qint32
    {
        IDC_SIZE = 1001, // the box with its arrows
    };

    explicit CEventLogMaxSizeDlg(QWidget* pParent);

    CSpinEdit* GetSizeBox() const { return m_pSize; }
    QPushButton* GetOkButton() const { return m_pOk; }

    DWORD m_nSizeKB = EventLogSettings::START_SIZE_KB;

public slots:
    void accept() override;

private:
    CSpinEdit* m_pSize = nullptr;
    QPushButton* m_pOk = nullptr;
};

// "Retention": overwrite as needed, overwrite events older than 1 to 365 days, or never.
class CEventLogRetention : public CBaseDialog
{
    Q_OBJECT

public:
    enum : quint32
    {
        IDD = 208
    };
    enum : qint32
    {
        IDC_DAYS = 1001, // the box with its arrows
        IDC_AS_NEEDED = 1038,
        IDC_OLDER_THAN = 1039,
        IDC_NEVER = 1040,
    };

    // Loads the choice and the days the last OK stored.
    explicit CEventLogRetention(QWidget* pParent);

    QRadioButton* GetOption(int nOption) const { return m_apOptions[size_t(nOption)]; }
    CSpinEdit* GetDaysBox() const { return m_pDays; }
    QPushButton* GetOkButton() const { return m_pOk; }

    int m_nOption = EventLogSettings::RETENTION_AS_NEEDED;
    QString m_strValue;
    DWORD m_dwRetention = 0;

public slots:
    void accept() override;

private:
    void UpdateControls();

    std::array<QRadioButton*, 3> m_apOptions{};
    CSpinEdit* m_pDays = nullptr;
    QPushButton* m_pOk = nullptr;
};

// "Backup": the format of the backup file's name.
class CEventLogBackup : public CBaseDialog
{
    Q_OBJECT

public:
    enum : quint32
    {
        IDD = 365
    };

    explicit CEventLogBackup(QWidget* pParent);

    QRadioButton* GetFormat(int nFormat) const { return m_apFormats[size_t(nFormat)]; }
    QPushButton* GetOkButton() const { return m_pOk; }

    // 0 "Backup-Logfile", 1 with the date, 2 with the date and time.
    int m_nFormat = 1;

public slots:
    void accept() override;

private:
    std::array<QRadioButton*, 3> m_apFormats{};
    QPushButton* m_pOk = nullptr;
};

// "Crash on Audit Fail": OFF or ON, opening at OFF every time.
class CCrashOnAuditFailDlg : public CBaseDialog
{
    Q_OBJECT

public:
    enum : quint32
    {
        IDD = 366
    };

    explicit CCrashOnAuditFailDlg(QWidget* pParent);

    QRadioButton* GetOption(int nOption) const { return m_apOptions[size_t(nOption)]; }
    QPushButton* GetOkButton() const { return m_pOk; }

    // 1 for ON.
    int m_nOption = 0;

public slots:
    void accept() override;

private:
    std::array<QRadioButton*, 2> m_apOptions{};
    QPushButton* m_pOk = nullptr;
};
