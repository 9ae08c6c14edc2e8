#include "console/shell/SplashWnd.h"

#include "Common/Format.h"
#include "Common/VersionInfo.h"
#include "console/ui/FontFactory.h"
#include "console/ui/ResourceImages.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

void CSplashWnd::ShowSplashScreen(QWidget* pParent)
{
    if (!s_bEnabled || s_pCurrent)
        return;
    const QImage picture = LoadBitmapResource(IDB_SPLASH);
    // Without its picture there is no splash; the start goes on.
    if (picture.isNull())
        return;
    auto* pSplash = new CSplashWnd(pParent, picture);
    // Centred over the parent's frame when that is visible, else over the primary screen; with
    // neither, the window keeps its default position. E.g. a 400×300 picture over a frame centred
    // at (500, 400) is moved to (300, 250).
    const QRect rcOver = pParent && pParent->isVisible()    ? pParent->frameGeometry()
                         : QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                            : QRect();
    if (rcOver.isValid())
        pSplash->move(rcOver.center() - QPoint(picture.width() / 2, picture.height() / 2));
    pSplash->show();
    // Painted at once, without waiting for the event loop.
    pSplash->repaint();
}

QString CSplashWnd::VersionLine()
{
    const CVersionInfo version;
    const QString strSpecial = version.GetSpecialBuild();
    return strSpecial.isEmpty() ? version.GetVersionText()
                                : Format("%s (%s)", version.GetVersionText(), strSpecial);
}

// QPainter cannot draw on indexed images, so the picture is converted to RGB32 before the texts go
// on.
CSplashWnd::CSplashWnd(QWidget* pParent, const QImage& picture)
    : QWidget(pParent, Qt::SplashScreen | Qt::FramelessWindowHint),
      m_picture(picture.convertToFormat(QImage::Format_RGB32))
{
    setObjectName(QStringLiteral("CSplashWnd"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(m_picture.size());
    setCursor(Qt::ArrowCursor);
    setAccessibleName(QStringLiteral("Splash"));
    setAccessibleDescription(VersionLine());
    s_pCurrent = this;

    // The texts go onto the picture once; painting only copies it.
    const std::unique_ptr<QFont> pFont = CFontFactory(pParent).CreateSansSerif(8, FALSE);
    QPainter painter(&m_picture);
    painter.setFont(*pFont);
    painter.setPen(Qt::black);
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(Qt::white);
    const int nLine = painter.fontMetrics().height();
    const int nBottom = m_picture.height();
    painter.drawText(QRect(0, nBottom - 35 - nLine, m_picture.width(), nLine),
                     Qt::AlignHCenter | Qt::AlignBottom, VersionLine());
    painter.drawText(QRect(0, nBottom - 33, m_picture.width(), nLine), Qt::AlignHCenter | Qt::AlignTop,
                     CVersionInfo().GetLegalCopyright());
    painter.end();

    m_pTimer = new QTimer(this);
    m_pTimer->setSingleShot(true);
    connect(m_pTimer, &QTimer::timeout, this, &CSplashWnd::HideSplashScreen);
    m_pTimer->start(DISPLAY_MS);
}

CSplashWnd::~CSplashWnd()
{
    if (s_pCurrent == this)
        s_pCurrent = nullptr;
}

void CSplashWnd::HideSplashScreen()
{
    // Taken before close, which with WA_DeleteOnClose sets the window up for deletion.
    QWidget* pMain = parentWidget();
    close();
    if (pMain)
        pMain->repaint();
}

void CSplashWnd::paintEvent(QPaintEvent*)
{
    QPainter(this).drawImage(0, 0, m_picture);
}

void CSplashWnd::mousePressEvent(QMouseEvent* pEvent)
{
    pEvent->accept();
}

void CSplashWnd::keyPressEvent(QKeyEvent* pEvent)
{
    pEvent->accept();
}
