// "Add Event": writes test entries into this computer's Application event log under the console's
// own source, so that an administrator can watch the collector pick them up. OK writes, says below
// the fields how many entries it wrote and when, and leaves the dialog open for the next; Cancel
// closes it. The event type and the message are kept in the profile.
#pragma once

#include "console/ui/BaseDialog.h"

#include <QList>

#include <functional>

class COwnComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CAddEvent : public CBaseDialog
{
    Q_OBJECT

public:
    enum : quint32
    {
        IDD = 164
    };
    enum : qint32
    {
        IDC_MESSAGE = 1001,
        IDC_REPEAT = 1171,
        IDC_DATA = 1172,
        IDC_RESULT = 1173,
    };
    // The radio buttons, in the order of TEST_EVENT_TYPES.
    static constexpr qint32 TYPE_BUTTON_IDS[6] = {1043, 1038, 1039, 1040, 1041, 1042};

    // How the dialog waits between two events (10 ms) and after the last (500 ms); tests record.
    using PAUSE = std::function<void(int nMilliseconds)>;
    static void SetPause(PAUSE pause);

    explicit CAddEvent(QWidget* pParent);

    // Writes the events; on a failure an "Adding Event" box says why and the rest are not written.
    void OnOK();
    // How many entries the dialog has written since it opened.
    int GetWrittenCount() const { return m_nWritten; }

    QRadioButton* GetTypeButton(int nIndex) const { return m_apTypes.value(nIndex); }
    QLineEdit* GetMessageEdit() const { return m_pMessage; }
    COwnComboBox* GetDataCombo() const { return m_pData; }
    COwnComboBox* GetRepeatCombo() const { return m_pRepeat; }
    QPushButton* GetOkButton() const { return m_pOk; }
    // The line that says what the last OK wrote; hidden before the first entry.
    QLabel* GetResultLine() const { return m_pResult; }

protected:
    BOOL OnInitDialog() override;

private:
    void OnChangeMessage();

    int m_nEventType = 0;
    QString m_strMessage;
    QList<QRadioButton*> m_apTypes;
    QLineEdit* m_pMessage = nullptr;
    COwnComboBox* m_pData = nullptr;
    COwnComboBox* m_pRepeat = nullptr;
    QPushButton* m_pOk = nullptr;
    QLabel* m_pResult = nullptr;
    int m_nWritten = 0;
};
