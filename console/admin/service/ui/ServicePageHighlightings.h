// "Highlighting": how the report windows colour new and recent rows, for the current user. The
// page starts from what the report windows use (their defaults while nothing is stored), writes
// nothing until Apply, and Apply tells every open report window to colour its rows anew.
#pragma once

#include "console/admin/service/HighlightOptions.h"
#include "console/ui/OwnControls.h"

#include <QWidget>

class QCheckBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

class CServicePageHighlightings : public QWidget
{
    Q_OBJECT

public:
    enum : qint32
    {
        IDC_APPLY = 1028,
        IDC_NEW_SAMPLE = 1029,
        IDC_OLD_SAMPLE = 1030,
        IDC_OPTION_NONE = 1038,
        IDC_OPTION_ALWAYS = 1039,
        IDC_NEW_BACKGROUND = 1164,
        IDC_OLD_BACKGROUND = 1165,
        IDC_NEW = 1166,
        IDC_OLD = 1167,
        IDC_OLD_MINUTES = 1168,
        IDC_NEW_MINUTES = 1169,
        IDC_NEW_TEXT = 1173,
        IDC_OLD_TEXT = 1174,
    };

    explicit CServicePageHighlightings(QWidget* pParent);

    // The settings as the page shows them.
    HIGHLIGHT_SETTINGS GetSettings() const;
    // Writes the settings and has every report window colour its rows with them.
    void OnApply();

    QRadioButton* GetOptionButton(int nOption) const
    {
        return nOption == 0 ? m_pOptionNone : m_pOptionAlways;
    }
    QCheckBox* GetNewBox() const { return m_pNew; }
    QCheckBox* GetOldBox() const { return m_pOld; }
    QSpinBox* GetNewMinutes() const { return m_pNewMinutes; }
    QSpinBox* GetOldMinutes() const { return m_pOldMinutes; }
    COwnStatic* GetNewSample() const { return m_pNewSample; }
    COwnStatic* GetOldSample() const { return m_pOldSample; }
    QPushButton* GetNewBackgroundButton() const { return m_pNewBackground; }
    QPushButton* GetNewTextButton() const { return m_pNewText; }
    QPushButton* GetOldBackgroundButton() const { return m_pOldBackground; }
    QPushButton* GetOldTextButton() const { return m_pOldText; }
    QPushButton* GetApplyButton() const { return m_pApply; }

private:
    struct CLASS_CONTROLS
    {
        QCheckBox* pSwitch;
        COwnStatic* pSample;
        QPushButton* pBackground;
        QPushButton* pText;
        QLabel* pAgeLabel;
        QSpinBox* pMinutes;
        QLabel* pMinutesLabel;
    };
    CLASS_CONTROLS AddClass(QGridLayout* pGrid, int nRow, const QString& strSwitch, qint32 nSwitchId,
                            qint32 nSampleId, qint32 nBackgroundId, qint32 nTextId, qint32 nMinutesId,
                            int nMinMinutes, int nMaxMinutes);
    void ShowSettings(const HIGHLIGHT_SETTINGS& settings);
    void UpdateEnables();
    void OnUserChange();
    // Asks for a colour starting at the sample's; true when the user chose one.
    bool ChooseColour(COwnStatic* pSample, bool bBackground);

    bool m_bInitialised = false;

    QRadioButton* m_pOptionNone = nullptr;
    QRadioButton* m_pOptionAlways = nullptr;
    QCheckBox* m_pNew = nullptr;
    QCheckBox* m_pOld = nullptr;
    COwnStatic* m_pNewSample = nullptr;
    COwnStatic* m_pOldSample = nullptr;
    QPushButton* m_pNewBackground = nullptr;
    QPushButton* m_pNewText = nullptr;
    QPushButton* m_pOldBackground = nullptr;
    QPushButton* m_pOldText = nullptr;
    QSpinBox* m_pNewMinutes = nullptr;
    QSpinBox* m_pOldMinutes = nullptr;
    QList<QWidget*> m_newGroup;
    QList<QWidget*> m_oldGroup;
    QPushButton* m_pApply = nullptr;
};
