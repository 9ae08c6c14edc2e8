/*
 * Cuts bitmap strips into equal tiles kept as ARGB32 images, and builds such lists from bitmap
 * resources. Build loads every resource, sizes the list after the first, and adds each bitmap once
 * or twice through AddMasked, which slices a strip left to right.
 */
#include "console/ui/ImageList.h"

#include "console/ui/ResourceImages.h"

#include <QPixmap>

CImageList::CImageList(QSize size, unsigned nFlags, int nInitial, int) : m_size(size), m_nFlags(nFlags)
{
    m_aImages.reserve(nInitial);
}

int CImageList::AddMasked(const QImage& strip, COLORREF crMask)
{
    // A strip narrower than one tile, or a list with an empty size, adds nothing and gives -1.
    if (strip.isNull() || m_size.isEmpty() || strip.width() < m_size.width())
        return -1;
    const QImage source =
        (m_nFlags & ILC_MASK) ? MaskedImage(strip, crMask) : strip.convertToFormat(QImage::Format_ARGB32);
    const int nFirst = GetImageCount();
    // Only whole tiles are taken: a 50-pixel strip with 16-pixel tiles gives tiles at x 0, 16 and
    // 32, and its last 2 columns are dropped.
    for (int x = 0; x + m_size.width() <= source.width(); x += m_size.width()) {
        // A strip lower than the list is padded with transparency, as an empty mask would show it.
        QImage image(m_size, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // At most the tile's height is copied, so a taller strip is cut at the bottom.
        const QImage part = source.copy(x, 0, m_size.width(), std::min(m_size.height(), source.height()));
        for (int y = 0; y < part.height(); ++y)
            std::copy_n(reinterpret_cast<const QRgb*>(part.constScanLine(y)), part.width(),
                        reinterpret_cast<QRgb*>(image.scanLine(y)));
        m_aImages.append(image);
    }
    return nFirst;
}

QImage CImageList::GetImage(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetImageCount() ? m_aImages[nIndex] : QImage();
}

QList<QIcon> CImageList::Icons() const
{
    QList<QIcon> aIcons;
    aIcons.reserve(m_aImages.size());
    for (const QImage& image : m_aImages)
        aIcons.append(QIcon(QPixmap::fromImage(image)));
    return aIcons;
}

bool CBitmapImageList::CreateMasked(COLORREF crMask)
{
    return Build(ILC_COLOR16 | ILC_MASK, crMask, 2);
}

bool CBitmapImageList::Create()
{
    return Build(ILC_COLOR, 0, 2);
}

bool CBitmapImageList::CreateSingle()
{
    return Build(ILC_COLOR, 0, 1);
}

bool CBitmapImageList::Build(unsigned nFlags, COLORREF crMask, int nTimes)
{
    if (m_anIDs.empty())
        return false;
    const QImage first = LoadBitmapResource(m_anIDs.front());
    if (first.isNull())
        return false;
    // Every image takes the first bitmap's size; later bitmaps are cut to its width.
    m_size = first.size();
    const int nCount = int(m_anIDs.size());
    auto pList = std::make_unique<CImageList>(m_size, nFlags, nCount, nCount);
    for (unsigned nID : m_anIDs) {
        // A missing bitmap would shift every later index; the whole list fails instead.
        const QImage bitmap = LoadBitmapResource(nID);
        if (bitmap.isNull())
            return false;
        for (int i = 0; i < nTimes; ++i)
            pList->AddMasked(bitmap.copy(0, 0, m_size.width(), bitmap.height()), crMask);
    }
    // An earlier list is replaced only on success; a failed build leaves it in place.
    m_pImageList = std::move(pList);
    return true;
}
