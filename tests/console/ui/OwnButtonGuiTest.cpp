// Own buttons and themed drawing, offscreen: which image and which colours each state shows, the
// click actions, and the themed face.
#include "console/ui/OwnButton.h"
#include "console/ui/RegisteredMessages.h"
#include "console/ui/UxTheme.h"

#include "tests/support/GuiTest.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>

#include <memory>

// The fixture adds nothing to CGuiTest; it only gives these tests their own suite name.
class COwnButtonGuiTest : public CGuiTest
{
};

namespace {

// COLORREFs are red in the low byte.
constexpr COLORREF YELLOW = 0x0000FFFF;
// The red and blue bytes are equal here, so this value reads the same in either byte order.
constexpr COLORREF LIGHT_GREEN = 0x0090EE90;
// With red in the low byte at 0 and green and blue full, this is cyan.
constexpr COLORREF CYAN = 0x00FFFF00;

// A 16 x 16 square of the colour with a magenta frame one pixel wide.
QImage Square(QRgb colour)
{
    // RGB32 pixels are opaque, so the colours grabbed back compare exactly with qRgb values.
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 255));
    // Painting the inner 14 x 14 over the magenta fill leaves a one-pixel magenta frame. Magenta
    // is the key colour that Prepare passes as 0xFF00FF.
    QPainter(&image).fillRect(1, 1, 14, 14, QColor::fromRgb(colour));
    return image;
}

// Neither red nor blue matches any face colour, so a pixel shows at once whether it comes from an
// image or from the face.
const QRgb RED = qRgb(220, 0, 0);
const QRgb BLUE = qRgb(0, 0, 220);

// Red for hover and pressed, blue otherwise; the face yellow when hot, green normally, cyan with
// the focus.
void Prepare(COwnButton& button)
{
    // An ASSERT in a void helper returns only from Prepare; the calling test goes on after a
    // recorded failure.
    ASSERT_EQ(button.SetBitmaps(Square(RED), 0xFF00FF, Square(BLUE), 0xFF00FF), OWNBUTTON_OK);
    button.SetColour(OWNBUTTON_FACE_HOT, YELLOW);
    button.SetColour(OWNBUTTON_FACE_NORMAL, LIGHT_GREEN);
    button.SetColour(OWNBUTTON_FACE_FOCUS, CYAN);
    // A 16 x 16 image centred in 60 x 40 spans 22 to 37 across and 12 to 27 down, so its centre is
    // at (30, 20).
    button.setFixedSize(60, 40);
}

void Enter(QWidget& widget)
{
    // The local point and both global points are the same spot. The event is sent directly, so the
    // hover state changes before the next line runs.
    QEnterEvent event(QPointF(10, 10), widget.mapToGlobal(QPointF(10, 10)),
                      widget.mapToGlobal(QPointF(10, 10)));
    QApplication::sendEvent(&widget, &event);
}

void Leave(QWidget& widget)
{
    // A plain Leave event is enough; it carries no position.
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&widget, &event);
}

QImage Grab(QWidget& widget)
{
    // Converting to RGB32 makes pixel values comparable with qRgb values and with images built by
    // Square.
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QRgb Ref(COLORREF colour)
{
    // Turns a COLORREF into the QRgb the button paints, so the expected values need no byte
    // swapping by hand.
    return ColourFromRef(colour).rgb();
}

} // namespace

TEST_F(COwnButtonGuiTest, EachStateShowsItsImageAndFaceColour)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Own buttons"));
    auto* pGrid = new QGridLayout(&window);
    const char* const NAMES[] = {"normal", "hot", "pressed", "disabled", "checked", "focused"};
    // The buttons are children of the window, which deletes them, so the raw pointers need no
    // delete.
    COwnButton* apButtons[6];
    for (int i = 0; i < 6; ++i) {
        apButtons[i] = new COwnButton(&window);
        Prepare(*apButtons[i]);
        pGrid->addWidget(apButtons[i], 0, i);
        pGrid->addWidget(new QLabel(QString::fromLatin1(NAMES[i]), &window), 1, i, Qt::AlignHCenter);
    }
    // Only the last button accepts focus; it gets it once the window is active.
    apButtons[5]->setFocusPolicy(Qt::StrongFocus);
    window.show();
    window.activateWindow();
    // Focus can only be given and shown in an active window, so the test waits for activation
    // first.
    ASSERT_TRUE(WaitForEvents([&] { return window.isActiveWindow(); }));

    // Each button is put in one state: index 1 hovered, 2 down, 3 disabled, 4 checked, 5 focused,
    // and 0 left normal.
    Enter(*apButtons[1]);
    apButtons[2]->setDown(true);
    apButtons[3]->setEnabled(false);
    apButtons[4]->setCheckable(true);
    apButtons[4]->SetCheck(1);
    apButtons[5]->setFocus();
    ASSERT_TRUE(WaitForEvents([&] { return apButtons[5]->hasFocus(); }));
    Screenshot(&window);

    // The disabled button's image is expected in the palette's dark colour instead of blue.
    const QColor shadow = window.palette().color(QPalette::Dark);
    const struct
    {
        QRgb face;
        QRgb image;
        QPoint ptImage; // the image's centre: (60 - 16) / 2 + 8, (40 - 16) / 2 + 8
    } EXPECTED[] = {
        {Ref(LIGHT_GREEN), BLUE, {30, 20}},
        {Ref(YELLOW), RED, {30, 20}},
        {Ref(YELLOW), RED, {31, 21}}, // moved by the pressed offset
        {Ref(LIGHT_GREEN), shadow.rgb(), {30, 20}},
        {Ref(YELLOW), RED, {30, 20}}, // pressed while checked, not moved
        {Ref(CYAN), BLUE, {30, 20}},
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(NAMES[i]);
        const QImage image = Grab(*apButtons[i]);
        // Pixel (5, 5) lies outside the image at 22 to 37 and 12 to 27, so it shows the face
        // colour.
        EXPECT_EQ(image.pixel(5, 5), EXPECTED[i].face);
        EXPECT_EQ(image.pixel(EXPECTED[i].ptImage), EXPECTED[i].image);
        // The bitmap's magenta frame is left out: the face shows through.
        const QPoint ptCorner = EXPECTED[i].ptImage - QPoint(8, 8);
        // The frame check is not made for the disabled button, whose image pixel is compared with
        // the shadow colour instead.
        if (i != 3) {
            EXPECT_EQ(image.pixel(ptCorner), EXPECTED[i].face);
        }
    }
}

TEST_F(COwnButtonGuiTest, OnlyImageZeroShowsInEveryState)
{
    COwnButton button;
    // With one image given, the same red square must show in the normal, hot and pressed states.
    ASSERT_EQ(button.SetBitmaps(Square(RED), 0xFF00FF), OWNBUTTON_OK);
    button.setFixedSize(60, 40);
    button.show();
    EXPECT_EQ(Grab(button).pixel(30, 20), RED);
    Enter(button);
    EXPECT_EQ(Grab(button).pixel(30, 20), RED);
    button.setDown(true);
    // Pressed draws the image one pixel right and one down, so its centre is read at (31, 21).
    EXPECT_EQ(Grab(button).pixel(31, 21), RED);

    // A button of an image alone is named by its tooltip, also while the tip is switched off.
    button.SetTooltipText(QStringLiteral("Refresh"));
    EXPECT_EQ(button.toolTip(), QStringLiteral("Refresh"));
    // Switching the tip off clears toolTip(), but the accessible name and description keep the
    // text.
    button.ActivateTooltip(false);
    EXPECT_TRUE(button.toolTip().isEmpty());
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Refresh"));
    EXPECT_EQ(button.accessibleDescription(), QStringLiteral("Refresh"));

    // A failed image setter leaves no image at all.
    EXPECT_EQ(button.SetBitmaps(QImage(), 0xFF00FF, Square(BLUE), 0xFF00FF), OWNBUTTON_NO_IMAGE);
    button.setDown(false);
    // Seeing neither colour at the centre shows that no image is drawn, not even the red one set
    // before.
    EXPECT_NE(Grab(button).pixel(30, 20), BLUE);
    EXPECT_NE(Grab(button).pixel(30, 20), RED);
}

TEST_F(COwnButtonGuiTest, SettersRefuseBadArgumentsAndChangeNothing)
{
    COwnButton button;
    COLORREF colour = 0;
    // Each call here has one argument out of range and must return its own error code.
    EXPECT_EQ(button.SetColour(6, 0x123456), OWNBUTTON_BAD_INDEX);
    EXPECT_EQ(button.GetColour(6, &colour), OWNBUTTON_BAD_INDEX);
    // A shift of 256 is refused, while the shift of 30 below is taken.
    EXPECT_EQ(button.ShiftColour(2, 256), OWNBUTTON_BAD_ARGUMENT);
    EXPECT_EQ(button.SetImageAlignment(4), OWNBUTTON_BAD_ALIGNMENT);
    EXPECT_EQ(button.SetPressedStyle(2), OWNBUTTON_BAD_PRESSED_STYLE);
    EXPECT_EQ(button.CaptureBackground(QImage(10, 10, QImage::Format_RGB32)), OWNBUTTON_BAD_ARGUMENT);
    EXPECT_EQ(button.SetButtonCursor(9999), OWNBUTTON_NO_IMAGE);

    ASSERT_EQ(button.SetColour(OWNBUTTON_FACE_HOT, 0x000064FA), OWNBUTTON_OK);
    // Every channel rises by the same amount, held to the room left in the brightest one. Red 0xFA
    // can rise only 5, to 0xFF, so green 0x64 becomes 0x69 and blue 0x00 becomes 0x05.
    ASSERT_EQ(button.ShiftColour(OWNBUTTON_FACE_HOT, 30), OWNBUTTON_OK);
    ASSERT_EQ(button.GetColour(OWNBUTTON_FACE_HOT, &colour), OWNBUTTON_OK);
    EXPECT_EQ(colour, 0x000569FFu);

    // Every colour starts as the button face and text of the palette, and comes back to them.
    button.SetDefaultColours();
    ASSERT_EQ(button.GetColour(OWNBUTTON_FACE_FOCUS, &colour), OWNBUTTON_OK);
    EXPECT_EQ(colour, RefFromColour(button.palette().color(QPalette::Button)));
    ASSERT_EQ(button.GetColour(OWNBUTTON_TEXT_HOT, &colour), OWNBUTTON_OK);
    EXPECT_EQ(colour, RefFromColour(button.palette().color(QPalette::ButtonText)));

    // A 300-character address is accepted, but only its first 260 characters are kept.
    EXPECT_EQ(button.SetUrl(QString(300, u'a')), OWNBUTTON_OK);
    EXPECT_EQ(button.GetUrl().size(), 260);
}

TEST_F(COwnButtonGuiTest, CheckBoxModeTogglesOnEachClickAndStaysPressed)
{
    QWidget window;
    auto* pButton = new COwnButton(QStringLiteral("Live"), &window);
    // Once checkable, the button works as a check box: each click toggles it, and the checked
    // state is drawn pressed.
    pButton->setCheckable(true);
    Prepare(*pButton);
    window.show();
    int nToggles = 0;
    // The first click and the two clicks sent below each add one toggle. That is 3 in all, ending
    // checked again: 1, then 0, then 1.
    QObject::connect(pButton, &QAbstractButton::toggled, [&nToggles] { ++nToggles; });

    QTest::mouseClick(pButton, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(pButton->GetCheck(), 1);
    EXPECT_EQ(Grab(*pButton).pixel(5, 5), Ref(YELLOW)); // drawn pressed while checked

    // The second press of a double click arrives as a double click: it counts as a click.
    const QPointF pt(10, 10);
    const QPointF ptGlobal = pButton->mapToGlobal(pt);
    // These events are sent by hand, not through QTest, so the second press arrives only as
    // MouseButtonDblClick with no press event before it.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                              QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, pt, ptGlobal, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pButton, &event);
    }
    EXPECT_EQ(nToggles, 3);
    EXPECT_EQ(pButton->GetCheck(), 1);

    pButton->SetCheck(0);
    EXPECT_EQ(pButton->GetCheck(), 0);
    // A value of 2 is stored as checked, not as a third state.
    pButton->SetCheck(2); // indeterminate checks
    EXPECT_EQ(pButton->GetCheck(), 1);

    COwnButton push;
    // This button is not checkable, so SetCheck leaves it unchecked.
    push.SetCheck(1); // only in check-box mode
    EXPECT_EQ(push.GetCheck(), 0);
}

TEST_F(COwnButtonGuiTest, FlatBorderShowsOnlyWhileHovered)
{
    QWidget window;
    auto* pButton = new COwnButton(&window);
    Prepare(*pButton);
    // The focus face is set to the normal face, so pixel (0, 0) changes only with the border,
    // whether or not the button has focus.
    pButton->SetColour(OWNBUTTON_FACE_FOCUS, LIGHT_GREEN); // it has the window's focus
    QWidget other;
    // A second top-level window, whose activation takes the active state away from the test
    // window.
    other.show();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(WaitForEvents([&] { return window.isActiveWindow(); }));
    // The hover border is drawn in the palette's light colour. It must differ from the hot face,
    // or a hot face at (0, 0) could pass for a border.
    const QRgb hilight = window.palette().color(QPalette::Light).rgb();
    const QRgb face = Ref(LIGHT_GREEN);
    ASSERT_NE(hilight, Ref(YELLOW));
    Leave(*pButton); // wherever the pointer was when the window showed
    EXPECT_EQ(Grab(*pButton).pixel(0, 0), face);

    const struct
    {
        const char* pszName;
        // undo puts back what end changed, so each ending starts from an enabled button in an
        // active window.
        std::function<void()> end;
        std::function<void()> undo;
    } ENDINGS[] = {
        {"the mouse leaves", [&] { Leave(*pButton); }, [] {}},
        {"the focus goes",
         [&] {
             // The button takes focus and is then sent FocusOut directly, so it loses focus while
             // the pointer still hovers over it.
             pButton->setFocus();
             QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
             QApplication::sendEvent(pButton, &event);
         },
         [] {}},
        {"the window is deactivated",
         [&] {
             other.activateWindow();
             // An ASSERT inside this lambda returns only from the lambda; the loop goes on to the
             // checks that follow.
             ASSERT_TRUE(WaitForEvents([&] { return !window.isActiveWindow(); }));
         },
         [&] {
             window.activateWindow();
             ASSERT_TRUE(WaitForEvents([&] { return window.isActiveWindow(); }));
         }},
        {"the button is disabled", [&] { pButton->setEnabled(false); }, [&] { pButton->setEnabled(true); }},
    };
    for (const auto& ending : ENDINGS) {
        SCOPED_TRACE(ending.pszName);
        Enter(*pButton);
        // Every later check in this pass depends on the hover state, so a failure here stops the
        // test.
        ASSERT_TRUE(pButton->IsHovered());
        EXPECT_EQ(Grab(*pButton).pixel(0, 0), hilight);
        ending.end();
        EXPECT_FALSE(pButton->IsHovered());
        // The check is only that the border colour is gone. The face after some endings, such as
        // disabled, is not the normal face.
        EXPECT_NE(Grab(*pButton).pixel(0, 0), hilight);
        ending.undo();
    }
}

namespace {

// Receives the button's menu messages as events and records their contents in order, so the test
// can see what arrived and when.
class CCommandOwner : public QObject
{
public:
    bool event(QEvent* pEvent) override
    {
        // MessageParams gives the parameters only for an event of the named message type, so each
        // kind is tried in turn and anything else falls through.
        if (auto* pCommand = MessageParams<MENU_COMMAND>(pEvent, COwnButton::CommandMessage())) {
            anCommands.append(pCommand->nID);
            // Returning true marks the event as handled, so QObject::event never sees it.
            return true;
        }
        if (auto* pCallback = MessageParams<MENU_CALLBACK>(pEvent, nCallback)) {
            apMenus.append(pCallback->pMenu);
            anParams.append(pCallback->lParam);
            return true;
        }
        return QObject::event(pEvent);
    }

    // Registers a message type of the test's own for the menu callback, separate from the button's
    // CommandMessage.
    const QEvent::Type nCallback =
        CMessageRegistry::Register(QStringLiteral("COwnButtonGuiTest::MenuCallback"));
    QList<quint32> anCommands;
    QList<QMenu*> apMenus;
    QList<qintptr> anParams;
};

} // namespace

TEST_F(COwnButtonGuiTest, AChosenMenuCommandIsPostedToTheOwnerAndDismissingPostsNothing)
{
    QWidget window;
    auto* pButton = new COwnButton(QStringLiteral("More"), &window);
    pButton->setFixedSize(80, 30);
    auto* pMenu = new QMenu;
    int nTriggered = 0;
    // The IDs are added in descending order, so the menu's second entry is 32780. Two Down presses
    // from no selection land on it.
    for (quint32 nID : {32781u, 32780u}) {
        QAction* pAction = pMenu->addAction(QStringLiteral("Command %1").arg(nID));
        pAction->setData(nID);
        // nTriggered stays 0 as long as the choice reaches the owner without triggering the action
        // itself.
        QObject::connect(pAction, &QAction::triggered, [&nTriggered] { ++nTriggered; });
    }
    CCommandOwner owner;
    pButton->SetMenu(pMenu, &owner);
    // The 77 comes back in the callback's lParam, which the owner records beside the menu.
    pButton->SetMenuCallback(&owner, owner.nCallback, 77);
    window.show();

    // The keys are copied into the timer: it fires after the call's arguments are gone.
    const auto choose = [](const QList<Qt::Key>& keys) {
        // A zero timer fires only once events are processed again, which happens while the menu
        // opened by the click below is waiting for input.
        QTimer::singleShot(0, [keys] {
            QWidget* pPopup = QApplication::activePopupWidget();
            ASSERT_NE(pPopup, nullptr);
            for (Qt::Key key : keys)
                QTest::keyClick(pPopup, key);
        });
    };
    choose({Qt::Key_Down, Qt::Key_Down, Qt::Key_Return});
    // The click opens the menu and returns after it closes, so the checks below see the finished
    // choice.
    QTest::mouseClick(pButton, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(pButton->IsMenuShown());
    EXPECT_TRUE(owner.anCommands.isEmpty()); // posted, not sent
    EXPECT_EQ(owner.apMenus, QList<QMenu*>{pMenu});
    EXPECT_EQ(owner.anParams, QList<qintptr>{77});
    // The command was posted, so it reaches the owner only when posted events are processed.
    ProcessPostedEvents();
    EXPECT_EQ(owner.anCommands, QList<quint32>{32780u});
    EXPECT_EQ(nTriggered, 0); // the command arrives once, through the owner

    // Escape closes the menu without a choice. The callback still arrives, making two menus
    // recorded, but no second command does.
    choose({Qt::Key_Down, Qt::Key_Escape});
    QTest::mouseClick(pButton, Qt::LeftButton, {}, QPoint(10, 10));
    ProcessPostedEvents();
    EXPECT_EQ(owner.anCommands, QList<quint32>{32780u});
    EXPECT_EQ(owner.apMenus.size(), 2);
}

TEST_F(COwnButtonGuiTest, AnAddressOpensWithTheDesktopOnClick)
{
    QWidget window;
    auto* pButton = new COwnButton(QStringLiteral("Home page"), &window);
    pButton->setFixedSize(100, 30);
    // A button with an address opens it on click; Prompter().Opened() lists each address handed to
    // the desktop.
    pButton->SetUrl(QStringLiteral("https://www.example.org/tarvex"));
    window.show();
    QTest::mouseClick(pButton, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(Prompter().Opened(), QStringList{QStringLiteral("https://www.example.org/tarvex")});
    // The click also leaves the focus on the button.
    EXPECT_EQ(window.focusWidget(), pButton);
}

TEST_F(COwnButtonGuiTest, WithoutStylesNothingIsThemedAndThemedButtonsDrawTheClassicFace)
{
    // With a null style nothing is themed: both queries answer no, opening theme data gives null,
    // and closing it fails.
    CUxTheme none(nullptr);
    EXPECT_FALSE(none.IsAppThemed());
    EXPECT_FALSE(none.IsThemeActive());
    EXPECT_EQ(none.OpenThemeData(nullptr, u"BUTTON"), nullptr);
    EXPECT_EQ(none.CloseThemeData(nullptr), E_FAIL);

    std::unique_ptr<QStyle> pClassic(QStyleFactory::create(QStringLiteral("Windows")));
    ASSERT_NE(pClassic, nullptr);
    // The classic Windows style counts as not themed.
    CUxTheme classic(pClassic.get());
    EXPECT_FALSE(classic.IsAppThemed());

    std::unique_ptr<QStyle> pFusion(QStyleFactory::create(QStringLiteral("Fusion")));
    CUxTheme fusion(pFusion.get());
    EXPECT_TRUE(fusion.IsAppThemed());
    // A list of class names separated by semicolons opens when one of them is known: BUTTON is,
    // while LISTVIEW alone below is not.
    const HTHEME hTheme = fusion.OpenThemeData(nullptr, u"LISTVIEW; BUTTON");
    EXPECT_NE(hTheme, nullptr);
    EXPECT_EQ(fusion.CloseThemeData(hTheme), S_OK);
    EXPECT_EQ(fusion.OpenThemeData(nullptr, u"LISTVIEW"), nullptr);

    QWidget window;
    auto* pButton = new COwnThemedButton(&window);
    pButton->setFixedSize(60, 30);
    pButton->SetColour(OWNBUTTON_FACE_NORMAL, LIGHT_GREEN);
    // With the unthemed CUxTheme and flat off, the button draws a raised classic frame: light at
    // the top-left corner, shadow at the bottom-right, and the face colour inside.
    pButton->AttachTheme(&none);
    pButton->SetFlat(false);
    window.show();
    const QImage image = Grab(*pButton);
    EXPECT_EQ(image.pixel(0, 0), window.palette().color(QPalette::Light).rgb()); // raised border
    EXPECT_EQ(image.pixel(59, 29), window.palette().color(QPalette::Shadow).rgb());
    EXPECT_EQ(image.pixel(10, 10), Ref(LIGHT_GREEN));
}

TEST_F(COwnButtonGuiTest, ThemedDefaultButtonShowsTheDefaultedStateWhenIdle)
{
    std::unique_ptr<QStyle> pFusion(QStyleFactory::create(QStringLiteral("Fusion")));
    CUxTheme theme(pFusion.get());
    QWidget window;
    window.setWindowTitle(QStringLiteral("Themed buttons"));
    auto* pLayout = new QGridLayout(&window);
    auto* pDefault = new COwnThemedButton(&window);
    auto* pPlain = new COwnThemedButton(&window);
    for (COwnThemedButton* pButton : {pDefault, pPlain}) {
        pButton->AttachTheme(&theme);
        pButton->setFixedSize(60, 30);
    }
    // Only pDefault is the default button; pPlain shows what an ordinary idle button draws.
    pDefault->setDefault(true);
    pLayout->addWidget(pDefault, 0, 0);
    pLayout->addWidget(pPlain, 0, 1);
    window.show();

    // What the theme draws for each state, behind a button of that size.
    const auto drawn = [&](int nState) {
        QImage image(pDefault->size(), QImage::Format_RGB32);
        QPainter painter(&image);
        const HTHEME hTheme = theme.OpenThemeData(pDefault, u"BUTTON");
        theme.DrawThemeBackground(hTheme, pDefault, &painter, BP_PUSHBUTTON, nState, image.rect(), nullptr);
        theme.CloseThemeData(hTheme);
        return image;
    };
    const QImage defaulted = drawn(PBS_DEFAULTED);
    // The two states must draw differently, or the comparisons below could not tell them apart.
    ASSERT_NE(defaulted, drawn(PBS_NORMAL));
    EXPECT_EQ(Grab(*pDefault), defaulted);
    EXPECT_EQ(Grab(*pPlain), drawn(PBS_NORMAL));
    Enter(*pDefault);
    // Once hovered, the default button draws the hot state instead of the defaulted one.
    EXPECT_EQ(Grab(*pDefault), drawn(PBS_HOT));
    Screenshot(&window);
}

TEST_F(COwnButtonGuiTest, ThemeBackgroundWithoutAWindowPaintsNoParentBackground)
{
    std::unique_ptr<QStyle> pFusion(QStyleFactory::create(QStringLiteral("Fusion")));
    CUxTheme theme(pFusion.get());
    QWidget parent;
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, QColor(10, 200, 30));
    parent.setPalette(palette);
    QWidget child(&parent);

    // The toolbar face of an idle button is empty: only a parent background would show.
    const HTHEME hTheme = theme.OpenThemeData(&child, u"TOOLBAR");
    ASSERT_NE(hTheme, nullptr);
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // With no widget there is no parent to paint, so the white fill stays.
        EXPECT_EQ(theme.DrawThemeBackground(hTheme, nullptr, &painter, TP_BUTTON, PBS_NORMAL, image.rect(),
                                            nullptr),
                  S_OK);
    }
    EXPECT_EQ(image.pixel(10, 10), qRgb(255, 255, 255));
    {
        QPainter painter(&image);
        // The clip covers only the left half, so the parent's green appears at x 5 and the right
        // half stays white.
        const QRect rcClip(0, 0, 10, 20);
        theme.DrawThemeBackground(hTheme, &child, &painter, TP_BUTTON, PBS_NORMAL, image.rect(), &rcClip);
    }
    EXPECT_EQ(image.pixel(5, 10), qRgb(10, 200, 30));
    EXPECT_EQ(image.pixel(15, 10), qRgb(255, 255, 255)); // outside the clip
    theme.CloseThemeData(hTheme);
}

TEST_F(COwnButtonGuiTest, TransparentBitmapLeavesTheTargetWhereTheKeyColourIs)
{
    QImage bitmap(4, 4, QImage::Format_RGB32);
    bitmap.fill(qRgb(200, 0, 0));
    // Two pixels get the key colour, white; the target must show through at both places.
    bitmap.setPixel(0, 0, qRgb(255, 255, 255));
    bitmap.setPixel(3, 2, qRgb(255, 255, 255));
    const QImage original = bitmap;

    QImage target(10, 10, QImage::Format_RGB32);
    target.fill(qRgb(0, 90, 0));
    {
        QPainter painter(&target);
        // The bitmap's top-left lands at (2, 3), so key pixel (0, 0) falls on (2, 3) and key pixel
        // (3, 2) on (5, 5).
        DrawTransparentBitmap(&painter, bitmap, 2, 3, 0xFFFFFF);
    }
    EXPECT_EQ(target.pixel(2, 3), qRgb(0, 90, 0));
    EXPECT_EQ(target.pixel(5, 5), qRgb(0, 90, 0));
    EXPECT_EQ(target.pixel(3, 3), qRgb(200, 0, 0));
    EXPECT_EQ(target.pixel(5, 6), qRgb(200, 0, 0));
    EXPECT_EQ(target.pixel(6, 3), qRgb(0, 90, 0)); // just right of the bitmap
    // Drawing must leave the source bitmap unchanged.
    EXPECT_EQ(bitmap, original);
}
