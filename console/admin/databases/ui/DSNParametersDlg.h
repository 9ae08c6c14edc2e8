// "Specify DSN Parameters": the extra connection parameters of one data source. The text is shown
// with its passwords masked ("PWD=***"); a mask left as it is keeps the stored password, a value
// typed over it replaces it. The form of the text is not checked.
#pragma once

#include "console/ui/BaseDialog.h"

class QLineEdit;

class CDSNParametersDlg : public CBaseDialog
{
    Q_OBJECT

public:
    enum : quint32
    {
        IDD = 256
    };
    enum : qint32
    {
        IDC_HELP_TEXT = 1029,
        IDC_PARAMETERS = 1273,
        IDC_DSN = 1274,
    };

    CDSNParametersDlg(QWidget* pParent, const QString& strDsn, const QString& strParameters);
    ~CDSNParametersDlg() override;

    // The text as edited, with the passwords that were left masked put back.
    QString GetParameters() const;

    QLineEdit* GetDsnEdit() const { return m_pDsn; }
    QLineEdit* GetParametersEdit() const { return m_pParameters; }

private:
    QString m_strStored;
    QLineEdit* m_pDsn = nullptr;
    QLineEdit* m_pParameters = nullptr;
};
