/*
 * Exercises the console's own widgets on a live Qt application: a combo box that keeps a number
 * with each item, edit and static controls with their own colours, the clipboard's record format,
 * file and colour dialogs, and the font factory. File dialogs never appear; Prompter() answers
 * them in turn and records each one's kind, title, path, default extension and filter, which later
 * checks read by position. The colour test writes through the shared CClientSettings instance, so
 * what one dialog stores there is what the next dialog reads back.
 */
#include "console/ui/Clipboard.h"
#include "console/ui/CommonDialogs.h"
#include "console/ui/FontFactory.h"
#include "console/ui/OwnControls.h"

#include "Common/ClientSettings.h"
#include "Common/VersionInfo.h"
#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStandardItemModel>
#include <QVBoxLayout>

class COwnControlsGuiTest : public CGuiTest
{
};

namespace {

// Collects the item texts in display order, so a sort shows up as a reordered list.
QStringList Texts(const QComboBox& combo)
{
    QStringList astrTexts;
    for (int i = 0; i < combo.count(); ++i)
        astrTexts.append(combo.itemText(i));
    return astrTexts;
}

} // namespace

TEST_F(COwnControlsGuiTest, ComboBoxKeepsItemDataThroughSortingAndSelection)
{
    COwnComboBox combo;
    // The expected order below is case-insensitive: "OpenVMS" sorts before "snmp", and "Windows"
    // comes last. An ordinal sort would put both capitals first.
    combo.SetSorted(true);
    // On an empty combo a failed selection reports 0 as the data and an empty text.
    EXPECT_FALSE(combo.SelectText(QStringLiteral("a")));
    EXPECT_EQ(combo.GetSelectedItemData(), 0u);
    EXPECT_EQ(combo.GetSelectedText(), QString());
    combo.setCurrentIndex(-1);
    combo.AddItem(QStringLiteral("syslog"), 20);
    combo.AddItem(QStringLiteral("Windows"), 10);
    combo.AddItem(QStringLiteral("OpenVMS"), 40);
    combo.AddItem(QStringLiteral("snmp"), 30);
    EXPECT_EQ(Texts(combo), (QStringList{QStringLiteral("OpenVMS"), QStringLiteral("snmp"),
                                         QStringLiteral("syslog"), QStringLiteral("Windows")}));
    EXPECT_EQ(combo.GetItemData(0), 40u);
    EXPECT_EQ(combo.GetItemData(3), 10u);

    EXPECT_TRUE(combo.SelectItemData(20));
    EXPECT_EQ(combo.GetSelectedText(), QStringLiteral("syslog"));
    EXPECT_EQ(combo.GetSelectedTextUpper(), QStringLiteral("SYSLOG"));
    // A failed SelectItemData leaves the previous selection in place, as a failed SelectText does
    // below.
    EXPECT_FALSE(combo.SelectItemData(99));
    EXPECT_EQ(combo.GetSelectedItemData(), 20u);

    // Text matching ignores case and accepts a prefix: "WIN" selects "Windows".
    EXPECT_TRUE(combo.SelectText(QStringLiteral("WIN")));
    EXPECT_EQ(combo.GetSelectedItemData(), 10u);
    EXPECT_FALSE(combo.SelectText(QStringLiteral("xyz")));
    EXPECT_EQ(combo.GetSelectedItemData(), 10u);

    // Sorting the model afterwards moves the data with its rows; the selection stays on its item.
    COwnComboBox unsorted;
    // Items added without data get their insertion index as data: c=0, a=1, b=2. The explicit list
    // below gives e=500 and d=400.
    unsorted.AddItems({QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")});
    unsorted.AddItems({QStringLiteral("e"), QStringLiteral("d")}, {500, 400});
    ASSERT_TRUE(unsorted.SelectItemData(400));
    unsorted.model()->sort(0, Qt::DescendingOrder);
    EXPECT_EQ(Texts(unsorted), (QStringList{QStringLiteral("e"), QStringLiteral("d"), QStringLiteral("c"),
                                            QStringLiteral("b"), QStringLiteral("a")}));
    // After the descending sort, e,d,c,b,a carry 500,400,0,2,1. Each datum followed its text
    // rather than staying at its old position.
    const QList<COwnComboBox::ITEM_DATA> expected = {500, 400, 0, 2, 1};
    for (int i = 0; i < unsorted.count(); ++i)
        EXPECT_EQ(unsorted.GetItemData(i), expected[i]) << i;
    EXPECT_EQ(unsorted.GetSelectedText(), QStringLiteral("d"));
    EXPECT_EQ(unsorted.GetSelectedItemData(), 400u);
}

TEST_F(COwnControlsGuiTest, EditAndStaticDrawInTheirOwnColours)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Own controls"));
    auto* pLayout = new QVBoxLayout(&window);
    auto* pEdit = new COwnEdit(&window);
    auto* pPlain = new COwnEdit(&window);
    auto* pStatic = new COwnStatic(QStringLiteral("Enabled static"), &window);
    auto* pDisabled = new COwnStatic(QStringLiteral("Disabled static"), &window);
    for (QWidget* pWidget : std::initializer_list<QWidget*>{pEdit, pPlain, pStatic, pDisabled})
        pLayout->addWidget(pWidget);

    // Edits default to a maximum length of 65536 characters.
    EXPECT_EQ(pEdit->maxLength(), 65536);
    EXPECT_FALSE(pPlain->HasOwnColours());
    // Colours are COLORREF values, 0x00BBGGRR. So 0x00FFFF is red and green full, a yellow
    // background, and 0x800000 is blue at 0x80, navy text. The palette checks below confirm that
    // conversion.
    pEdit->SetColours(0x00FFFF, 0x800000);
    pEdit->setText(QStringLiteral("Navy text on yellow"));
    pPlain->setText(QStringLiteral("Parent's colours"));
    EXPECT_TRUE(pEdit->HasOwnColours());
    EXPECT_EQ(pEdit->palette().color(QPalette::Base), QColor(255, 255, 0));
    EXPECT_EQ(pEdit->palette().color(QPalette::Text), QColor(0, 0, 128));
    EXPECT_GT(pEdit->GetAverageCharWidth(), 0);

    pStatic->SetColours(0xFFFFFF, 0x000000);
    pDisabled->SetColours(0xFFFFFF, 0x000000);
    pDisabled->setEnabled(false);
    EXPECT_EQ(pStatic->GetDrawnTextColour(), 0x000000u);
    // A disabled static draws its text paled towards the background: black on white gives (0 + 4 x
    // 255) / 5 = 204 per channel. The palette's Disabled group carries the same colour.
    EXPECT_EQ(pDisabled->GetDrawnTextColour(), 0xCCCCCCu);
    EXPECT_EQ(pDisabled->palette().color(QPalette::Disabled, QPalette::WindowText), QColor(204, 204, 204));
    // Re-enabling restores the static's own text colour, so the pale colour is not written over
    // it.
    pDisabled->setEnabled(true);
    EXPECT_EQ(pDisabled->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    pDisabled->setEnabled(false);

    QFont bold = pStatic->font();
    bold.setBold(true);
    pStatic->SetLogFont(bold);
    EXPECT_TRUE(pStatic->font().bold());

    window.resize(300, 160);
    window.show();
    const QImage picture(Screenshot(&window));
    ASSERT_FALSE(picture.isNull());
    // The edit's own background fills its inside.
    const QPoint inside = pEdit->mapTo(&window, QPoint(pEdit->width() - 6, pEdit->height() / 2));
    EXPECT_EQ(picture.pixelColor(inside * picture.devicePixelRatio()), QColor(255, 255, 0));
}

TEST_F(COwnControlsGuiTest, ClipboardCarriesTheRecordBlockAndPlainText)
{
    CClipboard clipboard;
    // A field value's CR LF is written as the literal characters backslash-r backslash-n, so each
    // field stays on one clipboard line. The record is a commented header with the product name, a
    // class line, then one prefixed line per field.
    clipboard.CopyRecord({QStringLiteral("Host"), QStringLiteral("Message")},
                         {QStringLiteral("alpha"), QStringLiteral("two\r\nlines")}, 7);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("#\r\n#   %1\r\n#\r\nVantrelClass=7\r\n#\r\nVantrel:Host=alpha\r\n"
                             "Vantrel:Message=two\\r\\nlines")
                  .arg(CVersionInfo().GetProductName()));
    QStringList astrLines;
    clipboard.GetLines(astrLines);
    // Seven lines: four header lines including the class line, a separator, and one line per
    // field.
    ASSERT_EQ(astrLines.size(), 7);
    EXPECT_EQ(astrLines[3], QStringLiteral("VantrelClass=7"));
    EXPECT_EQ(astrLines[6], QStringLiteral("Vantrel:Message=two\\r\\nlines"));

    // Setting an empty text succeeds and leaves a text entry on the clipboard, yet GetLines yields
    // no lines for it.
    EXPECT_TRUE(clipboard.SetText(QString()));
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasText());
    clipboard.GetLines(astrLines);
    EXPECT_TRUE(astrLines.isEmpty());

    // Something that is not text.
    auto* pData = new QMimeData;
    pData->setData(QStringLiteral("image/png"), QByteArray("\x89PNG"));
    QGuiApplication::clipboard()->setMimeData(pData);
    // Pre-filled, so the check shows GetLines clears its output when the clipboard holds no text.
    astrLines = {QStringLiteral("stale")};
    clipboard.GetLines(astrLines);
    EXPECT_TRUE(astrLines.isEmpty());
}

TEST_F(COwnControlsGuiTest, FileDialogsAskForTheirKindAndKeepThePathOnCancel)
{
    QString strPath = QStringLiteral("/data/old.png");
    // A nullopt answer acts as a cancel. SaveImageFile then returns false and leaves the caller's
    // path untouched.
    Prompter().AnswerFile(std::nullopt);
    EXPECT_FALSE(COwnFileDialog::SaveImageFile(nullptr, strPath, QStringLiteral("Save the chart")));
    EXPECT_EQ(strPath, QStringLiteral("/data/old.png"));
    Prompter().AnswerFile(QStringLiteral("/data/new.png"));
    EXPECT_TRUE(COwnFileDialog::SaveImageFile(nullptr, strPath));
    EXPECT_EQ(strPath, QStringLiteral("/data/new.png"));

    ASSERT_EQ(Prompter().FileDialogs().size(), 2);
    const FileDialogRecord& first = Prompter().FileDialogs()[0];
    EXPECT_EQ(first.nKind, FileDialogRecord::Save);
    EXPECT_EQ(first.dialog.strTitle, QStringLiteral("Save the chart"));
    EXPECT_EQ(first.dialog.strPath, QStringLiteral("/data/old.png"));
    // With no title given, the second dialog's title stays empty rather than taking a default, as
    // the check on entry 1 shows.
    EXPECT_EQ(first.dialog.strDefaultExt, QStringLiteral(".jpg"));
    EXPECT_EQ(first.dialog.strFilter,
              QStringLiteral("JPEG Image Files (*.JPG)|*.JPG|PNG Image Files (*.PNG)|*.PNG||"));
    EXPECT_TRUE(Prompter().FileDialogs()[1].dialog.strTitle.isEmpty());

    QString strDatabase;
    EXPECT_FALSE(COwnFileDialog::OpenDatabaseFile(nullptr, strDatabase));
    EXPECT_FALSE(COwnFileDialog::OpenTextFile(nullptr, strDatabase));
    ASSERT_EQ(Prompter().FileDialogs().size(), 4);
    EXPECT_EQ(Prompter().FileDialogs()[2].nKind, FileDialogRecord::Open);
    EXPECT_FALSE(Prompter().FileDialogs()[2].dialog.bMustExist); // flags 6
    EXPECT_TRUE(Prompter().FileDialogs()[3].dialog.bMustExist);  // flags 0x1006
}

TEST_F(COwnControlsGuiTest, EveryFileKindProposesTheExtensionOfItsOwnFilter)
{
    // Walks every declared kind and checks its filter against its default extension.
    for (const COwnFileDialog::KIND& kind : COwnFileDialog::Kinds()) {
        SCOPED_TRACE(kind.pszName);
        const QString strFilter = QString::fromLatin1(kind.pszFilter);
        const QString strExt = QString::fromLatin1(kind.pszDefExt);
        EXPECT_TRUE(strFilter.endsWith(QStringLiteral("||")));
        // Takes the second '|'-separated field, the first pattern. For a ".jpg" default this must
        // read "*.JPG".
        const QString strFirstPattern = strFilter.section(u'|', 1, 1);
        if (strFirstPattern == QStringLiteral("*.*"))
            EXPECT_TRUE(strExt.isEmpty());
        else
            EXPECT_EQ(QStringLiteral("*") + strExt.toUpper(), strFirstPattern);
        // A kind opens a file exactly when its name begins with "Open".
        EXPECT_EQ(kind.bOpen, QString::fromLatin1(kind.pszName).startsWith(QStringLiteral("Open")));
    }
}

TEST_F(COwnControlsGuiTest, CustomColoursOutliveTheDialogAndTheRun)
{
    CClientSettings* pSettings = CClientSettings::GetInstance();
    // Without stored values the process's colours stay.
    QColorDialog::setCustomColor(3, QColor(1, 2, 3));
    {
        // With no stored colours, making the dialog leaves the process's custom colours alone, so
        // slot 3 keeps (1, 2, 3).
        COwnColorDialog dialog(0x0000FF);
        EXPECT_EQ(dialog.GetColor(), 0x0000FFu);
        EXPECT_EQ(QColorDialog::customColor(3), QColor(1, 2, 3));
        QColorDialog::setCustomColor(5, QColor(10, 20, 30));
    }
    EXPECT_EQ(pSettings->GetInt(QStringLiteral("Custom Colour 5"), -1), 0x1E140A);
    // Slot 3 was set before the dialog existed, yet it is stored too. Closing the dialog saves the
    // slots' current colours, not only those changed while it was open. (10, 20, 30) is stored as
    // 0x1E140A, red in the low byte.
    EXPECT_EQ(pSettings->GetInt(QStringLiteral("Custom Colour 3"), -1), 0x030201);
    // A restart: the stored colours come back.
    pSettings->SetInt(QStringLiteral("Custom Colour 15"), 0x00FF00);
    QColorDialog::setCustomColor(5, Qt::white);
    // A new dialog loads the stored colours over the process's, undoing the white in slot 5 and
    // filling slot 15 from settings alone.
    COwnColorDialog next;
    EXPECT_EQ(QColorDialog::customColor(5), QColor(10, 20, 30));
    EXPECT_EQ(QColorDialog::customColor(15), QColor(0, 255, 0));
}

TEST_F(COwnControlsGuiTest, FontsAreMadeForTheWindowsResolution)
{
    QWidget window;
    const CFontFactory factory(&window);
    const int nDpi = factory.PixelsPerInch();
    const std::unique_ptr<QFont> pCourier = factory.CreateCourier10();
    EXPECT_EQ(pCourier->family(), QStringLiteral("Courier"));
    // FontHeight is negative for a point size. The factory's fonts carry its magnitude as a
    // positive pixel size.
    EXPECT_EQ(pCourier->pixelSize(), -CFontFactory::FontHeight(10, nDpi));
    EXPECT_TRUE(pCourier->fixedPitch());
    EXPECT_EQ(pCourier->weight(), QFont::Normal);
    const std::unique_ptr<QFont> pTahoma = factory.CreateFont(QStringLiteral("Tahoma"), 12, TRUE, TRUE);
    EXPECT_EQ(pTahoma->weight(), QFont::Bold);
    EXPECT_TRUE(pTahoma->italic());
    EXPECT_EQ(pTahoma->pixelSize(), -CFontFactory::FontHeight(12, nDpi));
    EXPECT_EQ(factory.CreateSansSerif(8, FALSE)->styleHint(), QFont::SansSerif);
    const auto pRotated = factory.CreateRotatedFont(QStringLiteral("Tahoma"), 10, FALSE, FALSE, 900, 900);
    EXPECT_EQ(pRotated->nEscapement, 900);
    // With no widget, the factory yields 13 pixels for 10 points, the height FontHeight gives at
    // 96 dpi.
    EXPECT_EQ(CFontFactory(nullptr).CreateCourierNew(10, TRUE)->pixelSize(), 13);
}
