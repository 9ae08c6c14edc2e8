// .bmp files: whatever the bytes, a load either refuses them and leaves the object empty or
// gives an image whose pixel rows are exactly what its header says, which saves and loads back
// unchanged.
#include "console/ui/DibSection.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::UseTemporaryRoot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    CDibSection dib;
    if (!dib.Load(Fuzz::WriteInput(QStringLiteral("input.bmp"), pData, nSize))) {
        Fuzz::Check(dib.IsEmpty() && dib.GetSize().isEmpty(), "a refused file leaves the object empty");
        return 0;
    }
    const BITMAPINFOHEADER& header = dib.GetBitmapInfoHeader();
    Fuzz::Check(CDibSection::IsSupportedHeader(header), "a loaded header is one the reader takes");
    Fuzz::Check(static_cast<std::uint64_t>(dib.GetBits().size()) ==
                    CDibSection::BytesPerLine(header.biWidth, header.biBitCount) *
                        static_cast<std::uint64_t>(header.biHeight),
                "the pixels are as many as the header says");
    Fuzz::Check(header.biSizeImage == static_cast<std::uint32_t>(dib.GetBits().size()),
                "the stated image size is the real one");
    Fuzz::Check(dib.ToImage().size() == dib.GetSize(), "the picture has the image's size");

    const QString strSaved = Fuzz::WriteInput(QStringLiteral("saved.bmp"), nullptr, 0);
    Fuzz::Check(dib.Save(strSaved) != FALSE, "a loaded image saves");
    CDibSection again;
    Fuzz::Check(again.Load(strSaved) != FALSE, "a saved image loads");
    Fuzz::Check(again.GetBits() == dib.GetBits() && again.GetColorTableSize() == dib.GetColorTableSize(),
                "a saved image loads back unchanged");
    return 0;
}
