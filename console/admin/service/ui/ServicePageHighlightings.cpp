/*
 * Builds the Highlighting page: a choice between no highlighting and always highlighting, then one
 * row each for new and for other entries. Each row has a switch, a sample of its two colours,
 * colour buttons and a maximum age in minutes. Nothing is written until Apply. Each user change,
 * minutes change or accepted colour enables Apply, and OnApply writes GetSettings and sends
 * nMsgRefreshLive to every top-level window and its descendants. UpdateEnables turns the switches
 * and each row's group on or off from CHighlightOptions::Enables, which it applies to the settings
 * the controls show. m_bInitialised keeps changes made while the constructor shows the stored
 * settings from counting as the user's.
 */
#include "console/admin/service/ui/ServicePageHighlightings.h"

#include "console/ui/CommonDialogs.h"
#include "console/ui/ControlIds.h"
#include "console/ui/RegisteredMessages.h"
#include "console/ui/UserToggle.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QPushButton* MakeButton(QWidget* pParent, const QString& strText, qint32 nID)
{
    auto* pButton = new QPushButton(strText, pParent);
    ControlId::Set(pButton, nID);
    return pButton;
}

} // namespace

CServicePageHighlightings::CServicePageHighlightings(QWidget* pParent) : QWidget(pParent)
{
    setObjectName(QStringLiteral("CServicePageHighlightings"));
    setWindowTitle(QStringLiteral("Highlighting"));

    auto* pLayout = new QVBoxLayout(this);
    auto* pHelp = new QLabel(QStringLiteral("Select optional highlighting of new entries."), this);
    pHelp->setWordWrap(true);
    pLayout->addWidget(pHelp);

    auto* pOptions = new QButtonGroup(this);
    m_pOptionNone = new QRadioButton(QStringLiteral("No highlighting"), this);
    ControlId::Set(m_pOptionNone, IDC_OPTION_NONE);
    m_pOptionAlways = new QRadioButton(QStringLiteral("Always highlight entries"), this);
    ControlId::Set(m_pOptionAlways, IDC_OPTION_ALWAYS);
    pOptions->addButton(m_pOptionNone, CHighlightOptions::OPTION_NONE);
    pOptions->addButton(m_pOptionAlways, CHighlightOptions::OPTION_ALWAYS);
    pLayout->addWidget(m_pOptionNone);
    pLayout->addWidget(m_pOptionAlways);

    auto* pGrid = new QGridLayout;
    // Row 0 holds new entries and row 1 the other entries. Each row's minutes range comes from
    // CHighlightOptions.
    const CLASS_CONTROLS newClass =
        AddClass(pGrid, 0, QStringLiteral("Highlight new entries"), IDC_NEW, IDC_NEW_SAMPLE,
                 IDC_NEW_BACKGROUND, IDC_NEW_TEXT, IDC_NEW_MINUTES, CHighlightOptions::NEW_MINUTES_MIN,
                 CHighlightOptions::NEW_MINUTES_MAX);
    const CLASS_CONTROLS oldClass =
        AddClass(pGrid, 1, QStringLiteral("Highlight other entries"), IDC_OLD, IDC_OLD_SAMPLE,
                 IDC_OLD_BACKGROUND, IDC_OLD_TEXT, IDC_OLD_MINUTES, CHighlightOptions::OLD_MINUTES_MIN,
                 CHighlightOptions::OLD_MINUTES_MAX);
    // Column 7, past the last control in column 6, takes the spare width, so the rows stay at the
    // left.
    pGrid->setColumnStretch(7, 1);
    pLayout->addLayout(pGrid);
    m_pNew = newClass.pSwitch;
    m_pNewSample = newClass.pSample;
    m_pNewBackground = newClass.pBackground;
    m_pNewText = newClass.pText;
    m_pNewMinutes = newClass.pMinutes;
    // Holds every control of the row except its switch, so UpdateEnables can turn off the group
    // while the switch follows bSwitches alone.
    m_newGroup = {newClass.pBackground, newClass.pText,    newClass.pSample,
                  newClass.pAgeLabel,   newClass.pMinutes, newClass.pMinutesLabel};
    m_pOld = oldClass.pSwitch;
    m_pOldSample = oldClass.pSample;
    m_pOldBackground = oldClass.pBackground;
    m_pOldText = oldClass.pText;
    m_pOldMinutes = oldClass.pMinutes;
    m_oldGroup = {oldClass.pBackground, oldClass.pText,    oldClass.pSample,
                  oldClass.pAgeLabel,   oldClass.pMinutes, oldClass.pMinutesLabel};

    pLayout->addStretch();
    auto* pBottom = new QHBoxLayout;
    pBottom->addStretch();
    m_pApply = MakeButton(this, QStringLiteral("Apply"), IDC_APPLY);
    pBottom->addWidget(m_pApply);
    pLayout->addLayout(pBottom);

    // The stored settings are shown and the enables set before any handler is connected. Apply
    // starts disabled because nothing has been changed yet.
    ShowSettings(HIGHLIGHT_SETTINGS::Read());
    UpdateEnables();
    m_pApply->setEnabled(false);

    OnUserToggle(pOptions, this, [this](int) { OnUserChange(); });
    for (QCheckBox* pSwitch : {m_pNew, m_pOld})
        OnUserToggle(pSwitch, this, [this](bool) { OnUserChange(); });
    // valueChanged also fires for values that the program sets, which is why OnUserChange checks
    // m_bInitialised.
    connect(m_pNewMinutes, &QSpinBox::valueChanged, this, &CServicePageHighlightings::OnUserChange);
    connect(m_pOldMinutes, &QSpinBox::valueChanged, this, &CServicePageHighlightings::OnUserChange);
    const std::pair<QPushButton*, std::pair<COwnStatic*, bool>> colourButtons[] = {
        {m_pNewBackground, {m_pNewSample, true}},
        {m_pNewText, {m_pNewSample, false}},
        {m_pOldBackground, {m_pOldSample, true}},
        {m_pOldText, {m_pOldSample, false}},
    };
    for (const auto& [pButton, target] : colourButtons) {
        const auto [pSample, bBackground] = target;
        connect(pButton, &QPushButton::clicked, this, [this, pSample, bBackground] {
            // Apply is enabled only when a colour was accepted in the dialog.
            if (ChooseColour(pSample, bBackground))
                m_pApply->setEnabled(true);
        });
    }
    connect(m_pApply, &QPushButton::clicked, this, &CServicePageHighlightings::OnApply);
    // Set last, so from here on OnUserChange treats each change as the user's.
    m_bInitialised = true;
}

CServicePageHighlightings::CLASS_CONTROLS
CServicePageHighlightings::AddClass(QGridLayout* pGrid, int nRow, const QString& strSwitch, qint32 nSwitchId,
                                    qint32 nSampleId, qint32 nBackgroundId, qint32 nTextId, qint32 nMinutesId,
                                    int nMinMinutes, int nMaxMinutes)
{
    // The page is the parent of each widget and owns it. The grid only places the widgets in
    // columns 0 to 6 of nRow.
    CLASS_CONTROLS controls{};
    controls.pSwitch = new QCheckBox(strSwitch, this);
    ControlId::Set(controls.pSwitch, nSwitchId);
    controls.pSample = new COwnStatic(QStringLiteral("Entry text"), this);
    ControlId::Set(controls.pSample, nSampleId);
    controls.pSample->setAlignment(Qt::AlignCenter);
    controls.pSample->setMinimumWidth(90);
    controls.pSample->setFrameShape(QFrame::Box);
    // Example: the sample in row 0 is named "Highlight new entries: sample".
    controls.pSample->setAccessibleName(strSwitch + QStringLiteral(": sample"));
    controls.pBackground = MakeButton(this, QStringLiteral("Background"), nBackgroundId);
    controls.pText = MakeButton(this, QStringLiteral("Text"), nTextId);
    controls.pAgeLabel = new QLabel(QStringLiteral("Maximum age:"), this);
    controls.pMinutes = new QSpinBox(this);
    ControlId::Set(controls.pMinutes, nMinutesId);
    controls.pMinutes->setRange(nMinMinutes, nMaxMinutes);
    controls.pAgeLabel->setBuddy(controls.pMinutes);
    controls.pMinutesLabel = new QLabel(QStringLiteral("minutes"), this);

    pGrid->addWidget(controls.pSwitch, nRow, 0);
    pGrid->addWidget(controls.pSample, nRow, 1);
    pGrid->addWidget(controls.pBackground, nRow, 2);
    pGrid->addWidget(controls.pText, nRow, 3);
    pGrid->addWidget(controls.pAgeLabel, nRow, 4);
    pGrid->addWidget(controls.pMinutes, nRow, 5);
    pGrid->addWidget(controls.pMinutesLabel, nRow, 6);
    return controls;
}

void CServicePageHighlightings::ShowSettings(const HIGHLIGHT_SETTINGS& settings)
{
    // The stored settings are set inside a CProgramCheckScope, so they are not taken for the
    // user's toggles.
    const CProgramCheckScope programChecks;
    // The report windows colour by age for option 1 only; anything else shows as no highlighting.
    (settings.nOption == CHighlightOptions::OPTION_ALWAYS ? m_pOptionAlways : m_pOptionNone)
        ->setChecked(true);
    m_pNew->setChecked(settings.bNew);
    m_pOld->setChecked(settings.bOld);
    m_pNewMinutes->setValue(settings.nNewMinutes);
    m_pOldMinutes->setValue(settings.nOldMinutes);
    m_pNewSample->SetColours(settings.crNew, settings.crNewText);
    m_pOldSample->SetColours(settings.crOld, settings.crOldText);
}

HIGHLIGHT_SETTINGS CServicePageHighlightings::GetSettings() const
{
    HIGHLIGHT_SETTINGS settings;
    settings.nOption =
        m_pOptionAlways->isChecked() ? CHighlightOptions::OPTION_ALWAYS : CHighlightOptions::OPTION_NONE;
    settings.bNew = m_pNew->isChecked() ? TRUE : FALSE;
    settings.bOld = m_pOld->isChecked() ? TRUE : FALSE;
    settings.nNewMinutes = m_pNewMinutes->value();
    settings.nOldMinutes = m_pOldMinutes->value();
    settings.crNew = m_pNewSample->GetBkColour();
    settings.crNewText = m_pNewSample->GetTextColour();
    settings.crOld = m_pOldSample->GetBkColour();
    settings.crOldText = m_pOldSample->GetTextColour();
    return settings;
}

void CServicePageHighlightings::UpdateEnables()
{
    // The enables are worked out from the settings the controls show now, including changes that
    // have not been applied.
    const HIGHLIGHT_ENABLES enables = CHighlightOptions::Enables(GetSettings());
    m_pNew->setEnabled(enables.bSwitches);
    m_pOld->setEnabled(enables.bSwitches);
    for (QWidget* pControl : std::as_const(m_newGroup))
        pControl->setEnabled(enables.bNewGroup);
    for (QWidget* pControl : std::as_const(m_oldGroup))
        pControl->setEnabled(enables.bOldGroup);
}

void CServicePageHighlightings::OnUserChange()
{
    // Ignores changes raised while the constructor shows the stored settings.
    if (!m_bInitialised)
        return;
    UpdateEnables();
    m_pApply->setEnabled(true);
}

bool CServicePageHighlightings::ChooseColour(COwnStatic* pSample, bool bBackground)
{
    // The dialog starts at the sample's current background or text colour, whichever button was
    // pressed.
    const COLORREF crStart = bBackground ? pSample->GetBkColour() : pSample->GetTextColour();
    COwnColorDialog dialog(crStart, 0, this);
    // The custom colours that COwnColorDialog keeps are those of Qt's own dialog.
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    // On Cancel the sample keeps its colour, and the false result leaves Apply as it was.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (bBackground)
        pSample->SetBkColour(dialog.GetColor());
    else
        pSample->SetTextColour(dialog.GetColor());
    return true;
}

void CServicePageHighlightings::OnApply()
{
    // Disabled before the write and the messages; it is enabled again only by a later change.
    m_pApply->setEnabled(false);
    GetSettings().Write();
    // The report windows live below the main window; every window of its own is reached as well.
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* pWindow : windows)
        SendMessageToDescendants(pWindow, RegisteredMessage::nMsgRefreshLive);
}
