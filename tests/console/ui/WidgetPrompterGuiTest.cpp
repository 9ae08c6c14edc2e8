/*
 * Drives CWidgetPrompter::MessageBox with real dialogs offscreen. Each test queues a zero-delay
 * timer before calling MessageBox. The timer fires inside the dialog's modal loop, finds the box
 * as the active modal widget, reads or screenshots it, and answers it. MessageBox then returns the
 * answer under test.
 */
#include "console/ui/WidgetPrompter.h"

#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class CWidgetPrompterGuiTest : public CGuiTest
{
};

TEST_F(CWidgetPrompterGuiTest, MessageBoxShowsTextThatLooksLikeMarkupAsItIs)
{
    // As an agent or a query file may hand it over.
    const QString strText = QStringLiteral("<b>ALERT</b> from host <i>db1</i>: disk & <net> down");
    QString strShown;
    Qt::TextFormat nFormat = Qt::AutoText;
    // Records the label's text and format and then clicks No, so MessageBox must return IDNO.
    QTimer::singleShot(0, [&] {
        auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!pBox) {
            ADD_FAILURE() << "no message box";
            return;
        }
        if (const auto* pLabel = pBox->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            strShown = pLabel->text();
            nFormat = pLabel->textFormat();
        }
        Screenshot(pBox);
        pBox->button(QMessageBox::No)->click();
    });
    CWidgetPrompter prompter;
    EXPECT_EQ(prompter.MessageBox(nullptr, strText, QStringLiteral("Alarm"), MB_YESNO | MB_ICONWARNING),
              IDNO);
    EXPECT_EQ(strShown, strText);
    // Plain text format means the tags and the ampersand show literally instead of being read as
    // markup.
    EXPECT_EQ(nFormat, Qt::PlainText);
}

TEST_F(CWidgetPrompterGuiTest, EnterAnswersWithTheDefaultButtonTheStyleNames)
{
    struct Case
    {
        const char* pName;
        unsigned nType;
        int nAnswer;
    };
    // The ok-only case asks for a second default button where only one exists; Enter must then
    // answer with the first.
    const Case CASES[] = {
        {"yes-no", MB_YESNO | MB_ICONQUESTION, IDYES},
        {"yes-no-second", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, IDNO},
        {"yes-no-cancel-third", MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {"ok-cancel-second", MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {"ok-only-second", MB_OK | MB_DEFBUTTON2, IDOK}, // no second button: the first
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.pName);
        // Capturing c by reference holds because the timer fires inside this case's MessageBox
        // call, before the loop moves on.
        QTimer::singleShot(0, [&] {
            auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!pBox) {
                ADD_FAILURE() << "no message box";
                return;
            }
            Screenshot(pBox, QString::fromLatin1(c.pName));
            // Return presses whichever button the box has made the default.
            QTest::keyClick(pBox, Qt::Key_Return);
        });
        CWidgetPrompter prompter;
        EXPECT_EQ(prompter.MessageBox(nullptr, QStringLiteral("Really clear the selected event logs ?"),
                                      QStringLiteral("Clear"), c.nType),
                  c.nAnswer);
    }
}

} // namespace
