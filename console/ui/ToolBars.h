// Toolbars whose normal, hot and disabled images come from one bitmap strip with magenta as the
// transparent colour: hot buttons show the strip as drawn, normal ones a slightly lighter copy and
// disabled ones a grey, much lighter copy. CTextToolBar has 32 x 32 images and can show labels
// under the buttons of the commands in TEXT_TOOLBAR_LABELS.
//
// The buttons are the toolbar's actions that are no separators, in order; button k shows image k
// of the strip. An action's command id is its data (as CCommandRegistry sets it).
#pragma once

#include "console/ui/ImageList.h"
#include "console/ui/ToolBarBitmap.h"

#include <QRect>
#include <QToolBar>

#include <array>
#include <memory>
#include <span>

class CCommandRegistry;
class QAction;

struct TEXT_TOOLBAR_LABEL
{
    quint32 nID;
    const char16_t* pszLabel;
};
extern const std::array<TEXT_TOOLBAR_LABEL, 53> TEXT_TOOLBAR_LABELS;

// The button that a toolbar shows when its buttons do not all fit, which opens the rest: Qt gives it
// neither a name nor a tooltip. Every toolbar of the console calls it "More Buttons" (the name that
// screen readers read, and the tooltip); CBitmapToolBar does it itself.
inline const QString OVERFLOW_BUTTON_NAME = QStringLiteral("More Buttons");
void NameOverflowButton(QToolBar* pToolBar);

class CBitmapToolBar : public QToolBar
{
    Q_OBJECT

public:
    explicit CBitmapToolBar(QWidget* pParent = nullptr);
    ~CBitmapToolBar() override;

    // The size of one image of the strip; 16 x 15 unless set before SetImages.
    void SetImageSize(QSize size);
    // The bitmap resource's strip gives the three image lists; crMask is left out of all three.
    BOOL SetImages(unsigned nIDBitmap, COLORREF crMask);

    // A button for each command's action, in order; the id 0 stands for a separator.
    void AddCommandButtons(std::span<const quint32> anIDs, const CCommandRegistry& commands);

    // The button of the command; -1 when the toolbar has none.
    int CommandToIndex(quint32 nID) const;
    QList<QAction*> Buttons() const;

    const CImageList* HotImages() const { return m_pHotImages.get(); }
    const CImageList* DisabledImages() const { return m_pDisabledImages.get(); }
    const CImageList* NormalImages() const { return m_pNormalImages.get(); }

protected:
    int m_nImageWidth = 16;
    int m_nImageHeight = 15;

private:
    std::unique_ptr<CImageList> MakeList(const QImage& strip, COLORREF crMask) const;

    std::unique_ptr<CImageList> m_pHotImages;
    std::unique_ptr<CImageList> m_pDisabledImages;
    std::unique_ptr<CImageList> m_pNormalImages;
    CToolBarBitmap m_bmpDisabled{0xFFFFFF};
    CToolBarBitmap m_bmpNormal{0xFFFFFF};
};

class CTextToolBar : public CBitmapToolBar
{
    Q_OBJECT

public:
    explicit CTextToolBar(QWidget* pParent = nullptr);
    ~CTextToolBar() override;

    // Labels the buttons whose commands are in TEXT_TOOLBAR_LABELS and takes the button size with
    // and without labels.
    void MeasureButtons();
    void ShowTextLabels(bool bShow);
    bool AreTextLabelsShown() const { return m_bShowText; }
    QSize ButtonSize() const;

private:
    void ApplyButtonStyle();

    bool m_bShowText = false;
    QRect m_rcWithoutText;
    QRect m_rcWithText;
};
