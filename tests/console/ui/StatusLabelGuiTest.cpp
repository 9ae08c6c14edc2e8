// What a screen reader reads and hears of a status line. Runs on an X display with the accessibility
// bus of a desktop session (run-with-screen-reader-bus.sh): offscreen, Qt has no accessibility
// bridge and passes no change on, so nothing would be heard.
#include "console/ui/StatusLabel.h"

#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QAccessible>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <QWidget>

namespace {

class CStatusLabelGuiTest : public CGuiTest
{
};

// The names heard, in order: a screen reader reads the name again when told it changed.
QStringList g_astrHeard;

void Hear(QAccessibleEvent* pEvent)
{
    if (pEvent->type() == QAccessible::NameChanged && pEvent->accessibleInterface())
        g_astrHeard.append(pEvent->accessibleInterface()->text(QAccessible::Name));
}

TEST_F(CStatusLabelGuiTest, AScreenReaderReadsTheTextAndHearsEachChange)
{
    QWidget window;
    auto* pLayout = new QVBoxLayout(&window);
    auto* pStatus = new CStatusLabel(QStringLiteral("Status"), &window);
    pLayout->addWidget(pStatus);
    window.resize(300, 60);
    window.show();
    ASSERT_TRUE(WaitForEvents([] { return QAccessible::isActive(); })) << "no accessibility bus";

    QAccessibleInterface* pReader = QAccessible::queryAccessibleInterface(pStatus);
    ASSERT_NE(pReader, nullptr);
    // Empty, the line is read by what it is for.
    EXPECT_EQ(pReader->text(QAccessible::Name), "Status");
    EXPECT_EQ(pReader->text(QAccessible::Description), "Status");
    EXPECT_EQ(pReader->text(QAccessible::Value), "");

    g_astrHeard.clear();
    QAccessible::installUpdateHandler(&Hear);
    const auto restore = qScopeGuard([] { QAccessible::installUpdateHandler(nullptr); });
    pStatus->setText(QStringLiteral("Loaded 100,000 records"));
    pStatus->setText(QStringLiteral("Displaying..."));
    // The same text again is no news.
    pStatus->setText(QStringLiteral("Displaying..."));
    pStatus->setText(QStringLiteral("Finished with 2 errors"));
    EXPECT_EQ(g_astrHeard,
              QStringList({"Loaded 100,000 records", "Displaying...", "Finished with 2 errors"}));
    EXPECT_EQ(pReader->text(QAccessible::Name), "Finished with 2 errors");
    EXPECT_EQ(pReader->text(QAccessible::Value), "Finished with 2 errors");
    EXPECT_EQ(pReader->text(QAccessible::Description), "Status");
    Screenshot(&window);
}

} // namespace
