/*
 * Supports window tests. Screenshots go to a PNG path built from the running test's suite and test
 * names, and a popup is drawn over its parent at its screen position. The event helpers drive the
 * Qt event loop. MostColour sorts pixels into colour names by HSV hue and returns the name with
 * the most pixels.
 */
#include "tests/support/GuiTest.h"

#include "tests/support/TestEnvironment.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QWidget>

const CTempRoot& CGuiTest::Root() const
{
    return TestEnvironment::Root();
}

QString CGuiTest::ScreenshotPath(const QString& strSuffix)
{
    // current_test_info is null when no test is running, so the screenshot helpers must be called
    // from inside a test.
    const ::testing::TestInfo* pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
    // Parameterised names hold slashes.
    QString strName = QStringLiteral("%1.%2").arg(QString::fromUtf8(pInfo->test_suite_name()),
                                                  QString::fromUtf8(pInfo->name()));
    // For example, suite "Pg/CSuite" with test "Draws/0" becomes "Pg_CSuite.Draws_0", which keeps
    // the file in the screenshot folder.
    strName.replace(u'/', u'_');
    if (!strSuffix.isEmpty())
        strName += u'-' + strSuffix;
    const QString strFolder = QStringLiteral(TARVEX_SCREENSHOT_DIR);
    // mkpath also succeeds when the folder already exists, so every call may repeat it.
    QDir().mkpath(strFolder);
    return strFolder + u'/' + strName + QStringLiteral(".png");
}

QString CGuiTest::Screenshot(QWidget* pWidget, const QString& strSuffix)
{
    const QString strPath = ScreenshotPath(strSuffix);
    if (!pWidget->grab().save(strPath, "PNG"))
        ADD_FAILURE() << "cannot write " << qUtf8Printable(strPath);
    return strPath;
}

QString CGuiTest::Screenshot(QWidget* pWidget, QWidget* pPopup, const QString& strSuffix)
{
    const QString strPath = ScreenshotPath(strSuffix);
    QPixmap picture = pWidget->grab();
    {
        QPainter painter(&picture);
        // The popup is a window of its own: its top-left corner is mapped to global coordinates
        // and then into the widget's. The painter's scope ends before saving, so the drawing is
        // finished first.
        painter.drawPixmap(pWidget->mapFromGlobal(pPopup->mapToGlobal(QPoint(0, 0))), pPopup->grab());
    }
    if (!picture.save(strPath, "PNG"))
        ADD_FAILURE() << "cannot write " << qUtf8Printable(strPath);
    return strPath;
}

void CGuiTest::ProcessPostedEvents()
{
    // sendPostedEvents delivers the queue first; processEvents then handles whatever that posted
    // or the window system queued, without blocking.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

QString CGuiTest::MostColour(const QImage& image, bool bGreys)
{
    QMap<QString, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            // Transparent pixels and pure magenta, the key colour, count for nothing.
            if (colour.alpha() == 0 || colour == QColor(255, 0, 255))
                continue;
            const int nHue = colour.hsvHue();
            // Saturation runs 0 to 255, so below 100 counts as grey. For example, (128,128,140)
            // has saturation about 22.
            if (colour.hsvSaturation() < 100) {
                if (bGreys)
                    counts[QStringLiteral("grey")] += 1;
                continue;
            }
            // Red wraps around 0 (hues 340 to 359 and 0 to 19). For example, hue 200 counts as
            // blue and 300 as other.
            counts[nHue < 20 || nHue >= 340 ? QStringLiteral("red")
                   : nHue < 70              ? QStringLiteral("yellow")
                   : nHue < 170             ? QStringLiteral("green")
                   : nHue < 260             ? QStringLiteral("blue")
                                            : QStringLiteral("other")] += 1;
        }
    }
    QString strMost;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // On a tie the first key in QMap's alphabetical order wins. An empty map leaves the result
        // empty.
        if (strMost.isEmpty() || it.value() > counts[strMost])
            strMost = it.key();
    }
    return strMost;
}

bool CGuiTest::WaitForEvents(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    // qWaitFor processes events until the condition holds or the time runs out, and returns the
    // condition's last result.
    return QTest::qWaitFor(condition, static_cast<int>(limit.count()));
}
