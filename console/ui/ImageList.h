// Image lists: images of one size, cut from bitmap strips, with an optional colour key that
// becomes transparency. The list controls take them as icons (Icons()).
#pragma once

#include "console/ui/OwnControls.h"

#include <QIcon>
#include <QImage>
#include <QList>
#include <QSize>

#include <memory>
#include <vector>

// Creation flags. Colour depths are kept for the callers' sake; images are always 32-bit here.
enum : unsigned
{
    ILC_MASK = 0x0001,
    ILC_COLOR = 0x0000,
    ILC_COLOR16 = 0x0010,
    ILC_COLOR24 = 0x0018,
};

class CImageList
{
public:
    CImageList(QSize size, unsigned nFlags, int nInitial = 0, int nGrow = 1);

    // Adds the strip's images (as many as fit its width), left to right; with ILC_MASK the pixels
    // of crMask become transparent. The index of the first added image, -1 when none fits.
    int AddMasked(const QImage& strip, COLORREF crMask);

    int GetImageCount() const { return int(m_aImages.size()); }
    QSize GetImageSize() const { return m_size; }
    unsigned GetFlags() const { return m_nFlags; }
    // ARGB32; null for an index out of range.
    QImage GetImage(int nIndex) const;
    QList<QIcon> Icons() const;

private:
    QSize m_size;
    unsigned m_nFlags;
    QList<QImage> m_aImages;
};

// An image list of bitmap resources, all of the size of the first.
class CBitmapImageList
{
public:
    CBitmapImageList() = default;

    void AddBitmap(unsigned nIDBitmap) { m_anIDs.push_back(nIDBitmap); }
    // Each bitmap twice (bitmap k has images 2k and 2k + 1), its pixels of crMask transparent.
    bool CreateMasked(COLORREF crMask);
    // Each bitmap twice, no transparency.
    bool Create();
    // Each bitmap once, no transparency.
    bool CreateSingle();

    // The built list, handed over to the caller; null before a build (and after it was taken).
    std::unique_ptr<CImageList> GetImageList() { return std::move(m_pImageList); }
    QSize GetSize() const { return m_size; }

private:
    bool Build(unsigned nFlags, COLORREF crMask, int nTimes);

    QSize m_size;
    std::unique_ptr<CImageList> m_pImageList;
    std::vector<unsigned> m_anIDs;
};
