// Toolbars of one bitmap strip, the toolbar bitmap's loaders, the MDI background and image lists
// of bitmap resources, offscreen.
#include "console/ui/ImageList.h"
#include "console/ui/MDIBackground.h"
#include "console/ui/ResourceImages.h"
#include "console/ui/ToolBars.h"

#include "Common/VersionInfo.h"
#include "tests/support/GuiTest.h"

#include <QAccessible>
#include <QAction>
#include <QMainWindow>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

class CToolBarsGuiTest : public CGuiTest
{
};

namespace {

// The test strip (tests/console/ui/data/bitmaps/9100.png): four 32 x 32 images on magenta.
constexpr unsigned IDB_TEST_STRIP = 9100;

QAction* AddCommand(QToolBar& toolBar, quint32 nID, const QString& strText)
{
    QAction* pAction = toolBar.addAction(strText);
    pAction->setData(nID);
    return pAction;
}

} // namespace

TEST_F(CToolBarsGuiTest, OneStripGivesNormalHotAndDisabledImagesWithMagentaLeftOut)
{
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Toolbar"));
    auto* pToolBar = new CTextToolBar(&window);
    window.addToolBar(pToolBar);
    AddCommand(*pToolBar, 32772, QStringLiteral("Add an agent"));
    QAction* pRefresh = AddCommand(*pToolBar, 32774, QStringLiteral("Refresh the list"));
    pToolBar->addSeparator();
    QAction* pOther = AddCommand(*pToolBar, 40001, QStringLiteral("Not in the table"));
    AddCommand(*pToolBar, 32779, QStringLiteral("New report"));
    pRefresh->setEnabled(false);
    pOther->setEnabled(false);
    ASSERT_TRUE(pToolBar->SetImages(IDB_TEST_STRIP, 0xFF00FF));

    const CImageList* apLists[] = {pToolBar->HotImages(), pToolBar->NormalImages(),
                                   pToolBar->DisabledImages()};
    const QImage strip = LoadBitmapResource(IDB_TEST_STRIP);
    for (const CImageList* pList : apLists) {
        ASSERT_NE(pList, nullptr);
        ASSERT_EQ(pList->GetImageCount(), 4);
        EXPECT_EQ(pList->GetImageSize(), QSize(32, 32));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(qAlpha(pList->GetImage(i).pixel(0, 0)), 0) << i; // magenta corner left out
    }
    // Image 1 is the red disc: drawn as is when hot, paler when normal, a light grey when disabled.
    const QRgb hot = pToolBar->HotImages()->GetImage(1).pixel(16, 16);
    const QRgb normal = pToolBar->NormalImages()->GetImage(1).pixel(16, 16);
    const QRgb disabled = pToolBar->DisabledImages()->GetImage(1).pixel(16, 16);
    EXPECT_EQ(hot, strip.pixel(48, 16));
    EXPECT_GT(qGreen(normal), qGreen(hot));
    EXPECT_EQ(qRed(disabled), qGreen(disabled));
    EXPECT_EQ(qGreen(disabled), qBlue(disabled));
    EXPECT_GT(qRed(disabled), CGreyProcessor::Grey(CRgbQuad(qRed(hot), qGreen(hot), qBlue(hot))));

    pToolBar->ShowTextLabels(true);
    EXPECT_TRUE(pToolBar->AreTextLabelsShown());
    const auto button = [pToolBar](quint32 nID) {
        return qobject_cast<QToolButton*>(
            pToolBar->widgetForAction(pToolBar->Buttons()[pToolBar->CommandToIndex(nID)]));
    };
    EXPECT_EQ(pToolBar->CommandToIndex(40001), 2);
    EXPECT_EQ(pToolBar->CommandToIndex(12345), -1);
    EXPECT_EQ(button(32772)->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_EQ(pRefresh->iconText(), QStringLiteral("Refresh"));
    EXPECT_EQ(pToolBar->Buttons()[3]->iconText(), QStringLiteral("New Report"));
    // A command outside the table keeps no label, whatever its action's own text.
    EXPECT_EQ(button(40001)->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(pOther->text(), QStringLiteral("Not in the table"));
    window.resize(420, 120);
    window.show();
    Screenshot(&window);

    const QSize sizeWith = pToolBar->ButtonSize();
    pToolBar->ShowTextLabels(false);
    EXPECT_LT(pToolBar->ButtonSize().height(), sizeWith.height());
    EXPECT_EQ(button(32772)->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(button(32772)->size(), pToolBar->ButtonSize());
    Screenshot(&window, QStringLiteral("without-labels"));
}

// The button that opens the buttons that do not fit has a name that screen readers read and a tooltip,
// which Qt gives it neither of.
TEST_F(CToolBarsGuiTest, TheOverflowButtonHasAName)
{
    QMainWindow window;
    auto* pToolBar = new CBitmapToolBar(&window);
    window.addToolBar(pToolBar);
    for (int i = 0; i < 20; ++i)
        pToolBar->addAction(QStringLiteral("Command %1").arg(i));
    window.resize(200, 120);
    window.show();
    auto* pOverflow = pToolBar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    ASSERT_NE(pOverflow, nullptr);
    ASSERT_TRUE(WaitForEvents([&] { return pOverflow->isVisible(); }));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(pOverflow)->text(QAccessible::Name), "More Buttons");
    EXPECT_EQ(pOverflow->toolTip(), "More Buttons");
}

TEST_F(CToolBarsGuiTest, ToolBarBitmapLoadsPicturesOnItsBackgroundAndBitmapFilesOnly)
{
    CToolBarBitmap picture(0x00336699);
    ASSERT_TRUE(picture.LoadImage(CMDIBackground::IDB_LOGO, QStringLiteral("BITMAPS")));
    EXPECT_FALSE(picture.LoadImage(CMDIBackground::IDB_LOGO, QStringLiteral("BITMAPS"))); // holds one already
    EXPECT_EQ(picture.Image().size(), LoadBitmapResource(CMDIBackground::IDB_LOGO).size());
    CToolBarBitmap missing(0xFFFFFF);
    EXPECT_FALSE(missing.LoadImage(4242, QStringLiteral("BITMAPS")));

    // A picture with transparent parts shows the background there.
    QImage transparent(4, 4, QImage::Format_ARGB32);
    transparent.fill(Qt::transparent);
    transparent.setPixel(1, 1, qRgba(255, 0, 0, 255));
    const QString strPng = Root().Path() + QStringLiteral("/toolbar.png");
    const QString strBmp = Root().Path() + QStringLiteral("/toolbar.bmp");
    ASSERT_TRUE(transparent.save(strPng, "PNG"));
    ASSERT_TRUE(transparent.save(strBmp, "BMP"));
    CToolBarBitmap fromPng(0xFFFFFF);
    EXPECT_FALSE(fromPng.LoadImage(strPng));
    CToolBarBitmap fromBmp(0xFFFFFF);
    ASSERT_TRUE(fromBmp.LoadImage(strBmp));
    EXPECT_EQ(fromBmp.Image().pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_FALSE(fromBmp.LoadImage(strBmp));
}

TEST_F(CToolBarsGuiTest, BitmapImageListsKeepTheirOrderAndTransparency)
{
    // The report view's severity images, white being transparent.
    const unsigned IDS[] = {155, 156, 154, 157, 158, 639};
    CBitmapImageList builder;
    for (unsigned nID : IDS)
        builder.AddBitmap(nID);
    ASSERT_TRUE(builder.CreateMasked(0xFFFFFF));
    EXPECT_EQ(builder.GetSize(), QSize(16, 16));
    std::unique_ptr<CImageList> pList = builder.GetImageList();
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(builder.GetImageList(), nullptr); // handed over once
    ASSERT_EQ(pList->GetImageCount(), 12);
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(IDS[k]);
        const QImage expected = MaskedImage(LoadBitmapResource(IDS[k]), 0xFFFFFF);
        EXPECT_EQ(pList->GetImage(2 * k), expected);
        EXPECT_EQ(pList->GetImage(2 * k + 1), expected);
        EXPECT_EQ(qAlpha(pList->GetImage(2 * k).pixel(0, 0)), 0);   // white corner
        EXPECT_EQ(qAlpha(pList->GetImage(2 * k).pixel(3, 8)), 255); // the disc, left of its mark
    }
    EXPECT_EQ(pList->Icons().size(), 12);

    // Without a mask white stays; the single form adds each bitmap once.
    CBitmapImageList plain;
    plain.AddBitmap(155);
    plain.AddBitmap(154);
    ASSERT_TRUE(plain.Create());
    std::unique_ptr<CImageList> pPlain = plain.GetImageList();
    ASSERT_EQ(pPlain->GetImageCount(), 4);
    EXPECT_EQ(pPlain->GetImage(0).pixel(0, 0), qRgb(255, 255, 255));
    CBitmapImageList single;
    single.AddBitmap(155);
    single.AddBitmap(154);
    ASSERT_TRUE(single.CreateSingle());
    std::unique_ptr<CImageList> pSingle = single.GetImageList();
    ASSERT_EQ(pSingle->GetImageCount(), 2);
    EXPECT_EQ(pSingle->GetImage(1), pPlain->GetImage(2));

    // A wider bitmap gives its first image only, so later indexes stay 2k; a missing bitmap fails
    // the list, for the same reason.
    CBitmapImageList wide;
    wide.AddBitmap(155);
    wide.AddBitmap(IDB_TEST_STRIP); // four images wide
    wide.AddBitmap(154);
    ASSERT_TRUE(wide.CreateMasked(0xFF00FF));
    std::unique_ptr<CImageList> pWide = wide.GetImageList();
    ASSERT_EQ(pWide->GetImageCount(), 6);
    EXPECT_EQ(pWide->GetImage(4), MaskedImage(LoadBitmapResource(154), 0xFF00FF));

    // A missing bitmap fails the list instead of shifting every later index.
    CBitmapImageList broken;
    broken.AddBitmap(155);
    broken.AddBitmap(4242);
    EXPECT_FALSE(broken.CreateMasked(0xFF00FF));
    EXPECT_EQ(broken.GetImageList(), nullptr);
}

namespace {

// The empty document area as the main window paints it (grab() paints it offscreen): window colour, tiles,
// logo and text.
class CBackgroundWidget : public QWidget
{
public:
    bool bText = true;
    bool bFullText = true;
    QStringList astrLines;
    QPoint ptLogo;
    int nTextHeight = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Base));
        QImage tile;
        if (CMDIBackground::LoadTileBitmap(tile))
            painter.drawTiledPixmap(rect(), QPixmap::fromImage(tile));
        CMDIBackground background;
        background.Paint(this, &painter, width(), height(), bText, bFullText);
        astrLines = background.Lines();
        ptLogo = background.GetLogoPosition();
        nTextHeight = background.GetTextHeight();
    }
};

} // namespace

TEST_F(CToolBarsGuiTest, MdiBackgroundCentresLogoAndVersionText)
{
    const QImage logo = LoadBitmapResource(CMDIBackground::IDB_LOGO);
    ASSERT_FALSE(logo.isNull());
    const CVersionInfo version;

    CBackgroundWidget area;
    area.resize(640, 400);
    area.show();
    Screenshot(&area);
    EXPECT_EQ(area.astrLines, (QStringList{QStringLiteral(" "), version.GetVersionText(), QStringLiteral(" "),
                                           version.GetLegalCopyright()}));
    ASSERT_GT(area.nTextHeight, 0);
    EXPECT_EQ(area.ptLogo, QPoint((640 - logo.width()) / 2, (400 - logo.height() - area.nTextHeight) / 2));

    // The logo's white is transparent: the tile shows in its corner; its own colours in the badge.
    const QImage picture = area.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QImage tile;
    ASSERT_TRUE(CMDIBackground::LoadTileBitmap(tile));
    const QPoint ptCorner = area.ptLogo + QPoint(1, 1);
    EXPECT_EQ(picture.pixel(ptCorner), tile.pixel(ptCorner.x() % tile.width(), ptCorner.y() % tile.height()));
    EXPECT_EQ(picture.pixel(area.ptLogo + QPoint(46, 20)), logo.pixel(46, 20));
    // The text starts right under the logo: black pixels there, none above the logo.
    const auto hasBlack = [&picture](int nTop, int nBottom) {
        for (int y = std::max(0, nTop); y < std::min(picture.height(), nBottom); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (qGray(picture.pixel(x, y)) < 60)
                    return true;
        return false;
    };
    EXPECT_TRUE(
        hasBlack(area.ptLogo.y() + logo.height(), area.ptLogo.y() + logo.height() + area.nTextHeight));
    EXPECT_FALSE(hasBlack(0, area.ptLogo.y()));

    // One object painting twice measures the same.
    {
        CMDIBackground background;
        QImage canvas(640, 400, QImage::Format_RGB32);
        QPainter painter(&canvas);
        background.Paint(&area, &painter, 640, 400, true, true);
        background.Paint(&area, &painter, 640, 400, true, true);
        EXPECT_EQ(background.Lines().size(), 4);
        EXPECT_EQ(background.GetTextHeight(), area.nTextHeight);
        EXPECT_EQ(background.GetLogoPosition(), area.ptLogo);
    }

    area.bFullText = false;
    area.grab();
    EXPECT_EQ(area.astrLines, (QStringList{QStringLiteral(" "), version.GetVersionText()}));

    // Without text the logo alone is centred.
    area.bText = false;
    area.grab();
    EXPECT_TRUE(area.astrLines.isEmpty());
    EXPECT_EQ(area.ptLogo, QPoint((640 - logo.width()) / 2, (400 - logo.height()) / 2));
    Screenshot(&area, QStringLiteral("logo-only"));

    // An area smaller than the logo puts it partly outside.
    area.resize(100, 50);
    area.grab();
    EXPECT_EQ(area.ptLogo, QPoint((100 - logo.width()) / 2, (50 - logo.height()) / 2));
    EXPECT_LT(area.ptLogo.x(), 0);
    EXPECT_LT(area.ptLogo.y(), 0);
}
