// What a screen reader finds of a scrolled list over the accessibility bus itself, as it asks the
// program: each object's interfaces and its place. Runs on an X display with the accessibility bus
// of a desktop session (run-with-screen-reader-bus.sh); the questions go out on a connection of the
// test's own and the program's bridge answers them while the test waits in the event loop.
#include "console/ui/OwnListCtrl.h"

#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QScrollBar>

#include <optional>

namespace {

const QString ACCESSIBLE = QStringLiteral("org.a11y.atspi.Accessible");
const QString COMPONENT = QStringLiteral("org.a11y.atspi.Component");
constexpr uint COORDS_SCREEN = 0;

// A screen reader's connection to the accessibility bus, and the program's name there.
class CScreenReader
{
public:
    CScreenReader() : m_bus(QDBusConnection::connectToBus(BusAddress(), QStringLiteral("screen reader")))
    {
        if (!m_bus.isConnected())
            return;
        // The bridge's connection is the other one of this process.
        const QStringList astrNames = m_bus.interface()->registeredServiceNames().value();
        for (const QString& strName : astrNames) {
            if (strName.startsWith(u':') && strName != m_bus.baseService() &&
                m_bus.interface()->servicePid(strName).value() == uint(QCoreApplication::applicationPid()))
                m_strProgram = strName;
        }
    }
    ~CScreenReader() { QDBusConnection::disconnectFromBus(QStringLiteral("screen reader")); }

    bool IsReady() const { return m_bus.isConnected() && !m_strProgram.isEmpty(); }

    // The answer to a question about the object; an error message when it has none.
    QDBusMessage Ask(QAccessibleInterface* pObject, const QString& strInterface, const QString& strMethod,
                     const QVariantList& arguments = {})
    {
        QDBusMessage question = QDBusMessage::createMethodCall(
            m_strProgram, QStringLiteral("/org/a11y/atspi/accessible/%1").arg(QAccessible::uniqueId(pObject)),
            strInterface, strMethod);
        question.setArguments(arguments);
        // The bridge answers from this thread's event loop.
        QDBusPendingCall answer = m_bus.asyncCall(question);
        QElapsedTimer waited;
        waited.start();
        while (!answer.isFinished() && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return answer.reply();
    }

    QStringList Interfaces(QAccessibleInterface* pObject)
    {
        return Ask(pObject, ACCESSIBLE, QStringLiteral("GetInterfaces")).arguments().value(0).toStringList();
    }

    // The place on the screen; nothing when the question fails.
    std::optional<QRect> Extents(QAccessibleInterface* pObject)
    {
        const QDBusMessage answer = Ask(pObject, COMPONENT, QStringLiteral("GetExtents"), {COORDS_SCREEN});
        if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
            return std::nullopt;
        const QDBusArgument place = answer.arguments().at(0).value<QDBusArgument>();
        int x = 0, y = 0, nWidth = 0, nHeight = 0;
        place.beginStructure();
        place >> x >> y >> nWidth >> nHeight;
        place.endStructure();
        return QRect(x, y, nWidth, nHeight);
    }

private:
    static QString BusAddress()
    {
        const QDBusMessage answer = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
        return answer.arguments().value(0).toString();
    }

    QDBusConnection m_bus;
    QString m_strProgram;
};

class CListScreenReaderGuiTest : public CGuiTest
{
};

// Scrolled down and to the right, every cell and heading of a list with boxes keeps a place a screen
// reader can ask for: one in view where it shows, one out of view (a heading, a box) an empty one,
// where a heading would be, so that a query of its place never fails.
TEST_F(CListScreenReaderGuiTest, ScrolledOutHeadingsAndBoxesKeepAnEmptyPlace)
{
    COwnListCtrl list;
    const LIST_COLUMN columns[] = {{QStringLiteral("Host"), LVCFMT_LEFT},
                                   {QStringLiteral("Size"), LVCFMT_RIGHT},
                                   {QStringLiteral("Message"), LVCFMT_LEFT}};
    list.InsertColumns(columns, 3);
    list.SetCheckBoxes();
    list.SetTextCallback([](int nItem, int nSubItem) {
        return nSubItem == 0 ? QStringLiteral("host%1").arg(nItem) : QStringLiteral("message %1").arg(nItem);
    });
    for (int i = 0; i < 5000; ++i)
        list.InsertItem(i, LPSTR_TEXTCALLBACK);
    list.setColumnWidth(2, 900);
    list.resize(400, 300);
    list.show();
    ASSERT_TRUE(WaitForEvents([] { return QAccessible::isActive(); })) << "no accessibility bus";
    list.scrollToBottom();
    list.horizontalScrollBar()->setValue(1);
    ProcessPostedEvents();

    CScreenReader reader;
    ASSERT_TRUE(reader.IsReady()) << "the program is not on the accessibility bus";
    QAccessibleTableInterface* pTable = QAccessible::queryAccessibleInterface(&list)->tableInterface();
    const auto heading = [&](int nColumn) {
        return pTable->cellAt(4999, nColumn)->tableCellInterface()->columnHeaderCells().value(0);
    };
    const QHeaderView* pHeader = list.horizontalHeader();

    const struct
    {
        const char* pszName;
        QAccessibleInterface* pObject;
        bool bShown;
    } objects[] = {
        {"Message heading, in view", heading(2), true},
        {"Host heading, scrolled away to the left", heading(0), false},
        {"last row's message, in view", pTable->cellAt(4999, 2), true},
        {"first row's message, thousands of rows up", pTable->cellAt(0, 2), false},
        {"last row's box, scrolled away to the left", pTable->cellAt(4999, 0), false},
    };
    for (const auto& c : objects) {
        SCOPED_TRACE(c.pszName);
        ASSERT_NE(c.pObject, nullptr);
        EXPECT_TRUE(reader.Interfaces(c.pObject).contains(COMPONENT))
            << reader.Interfaces(c.pObject).join(u' ').toStdString();
        const std::optional<QRect> place = reader.Extents(c.pObject);
        ASSERT_TRUE(place.has_value());
        EXPECT_EQ(*place, c.pObject->rect());
        EXPECT_EQ(place->isEmpty(), !c.bShown);
    }
    // The heading out of view has its place where it would be: left of the header, at its top.
    const QPoint ptWouldBe = pHeader->viewport()->mapToGlobal(QPoint(pHeader->sectionViewportPosition(0), 0));
    EXPECT_EQ(reader.Extents(heading(0))->topLeft(), ptWouldBe);
    EXPECT_LT(ptWouldBe.x(), pHeader->viewport()->mapToGlobal(QPoint(0, 0)).x());
    Screenshot(&list);
}

} // namespace
