#include "console/ui/WidgetPrompter.h"

#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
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
    EXPECT_EQ(nFormat, Qt::PlainText);
}

} // namespace
