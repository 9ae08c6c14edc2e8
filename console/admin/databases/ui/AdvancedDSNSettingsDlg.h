// "Advanced DSN Settings": the extra connection parameters of each listed data source, on a copy
// of the store it was given; the caller takes the copy after OK. The list shows passwords masked
// ("PWD=***") and never holds them. Entries of data sources that are no longer listed are not
// shown and stay in the copy.
#pragma once

#include "console/ui/BaseDialog.h"

#include <memory>

class CDSNParameters;
class COwnListCtrl;
class QPushButton;

class CAdvancedDSNSettingsDlg : public CBaseDialog
{
    Q_OBJECT

public:
    enum : quint32
    {
        IDD = 255
    };
    enum : qint32
    {
        IDC_LIST = 1000,
        IDC_CLEAR = 1187,
        IDC_MODIFY = 1235,
    };
    enum
    {
        COLUMN_DSN = 0,
        COLUMN_PARAMETERS = 1,
    };

    // pStore may be null: an empty copy.
    CAdvancedDSNSettingsDlg(QWidget* pParent, const CDSNParameters* pStore);
    ~CAdvancedDSNSettingsDlg() override;

    const CDSNParameters& GetParameters() const { return *m_pParameters; }

    COwnListCtrl* GetList() const { return m_pList; }
    QPushButton* GetModifyButton() const { return m_pModify; }
    QPushButton* GetClearButton() const { return m_pClear; }

    // "&Modify..." and a double click: the parameters of the selected data source in their own
    // dialog; unless cancelled, the copy takes the text (and is changed, even when the text is not).
    void OnModify();
    // "&Clear": the selected data source has no parameters any more.
    void OnClear();

private:
    void FillList();
    void OnSelectionChanged();

    std::unique_ptr<CDSNParameters> m_pParameters;
    COwnListCtrl* m_pList = nullptr;
    QPushButton* m_pModify = nullptr;
    QPushButton* m_pClear = nullptr;
};
