#include "ui/PictureCtrl.h"

#include "platform/Dc.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <memory>

namespace {

// A picture file named .bmp or .jpg larger than this is not read into memory.
constexpr qint64 kMaxPictureFileBytes = qint64(256) << 20;

// libtiff's complaints about a broken file are not the operator's business:
// the picture is simply not shown.
int QuietTiffHandler(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};

// Premultiplies one colour byte by the pixel's alpha, as the picture is
// blended onto black.
inline std::uint8_t Premultiply(std::uint32_t c, std::uint32_t a)
{
    return std::uint8_t((c * a + 1) >> 8);
}

// The most raw bytes one byte of a file's pixel data can stand for under each
// compression. Formats that may pack more (arithmetic-coded JPEG, the
// dictionary coders, CCITT fax, where one bit may be a whole line), or whose
// limit is not known here, are credited with kMostBytesPerByte, which also
// caps the rest: a file that claims more than that from its bytes is no
// picture worth reserving memory for.
constexpr std::uint64_t kMostBytesPerByte = 4096;

std::uint64_t MostBytesPerByte(std::uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_NONE:
        return 1;
    case COMPRESSION_PACKBITS:
        return 64; // two bytes repeat one 128 times
    case COMPRESSION_LZW:
        return 2731; // one 12-bit code stands for at most 4096 bytes
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        return 1032; // two bits stand for at most 258 bytes
    default:
        return kMostBytesPerByte;
    }
}

// True when the file can hold the pixel data its directory describes: the
// raw bytes of its strips (or tiles) are no more than their bytes within the
// file (counted no further than its end, and no more than its size in all)
// can expand to under its compression. A header is cheap to write, so a few
// bytes may claim any size; this bounds what they can make the loader
// reserve by what they could really hold.
bool FileCanHoldPixels(TIFF* tif)
{
    const toff_t fileBytes = TIFFGetSizeProc(tif)(TIFFClientdata(tif));
    std::uint16_t compression = COMPRESSION_NONE, planar = PLANARCONFIG_CONTIG, samples = 1;
    std::uint32_t height = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);

    // The raw bytes of the picture as stored: whole tiles, or the lines of
    // each plane.
    std::uint64_t raw = 0;
    const bool tiled = TIFFIsTiled(tif) != 0;
    if (tiled) {
        if (__builtin_mul_overflow(std::uint64_t(TIFFTileSize64(tif)), std::uint64_t(TIFFNumberOfTiles(tif)), &raw))
            return false;
    } else {
        const std::uint64_t planes = planar == PLANARCONFIG_SEPARATE ? samples : 1;
        if (__builtin_mul_overflow(std::uint64_t(TIFFVStripSize64(tif, height)), planes, &raw))
            return false;
    }
    if (raw == 0)
        return false;
    const std::uint64_t ratio = MostBytesPerByte(compression);
    const std::uint64_t leastStored = raw / ratio + (raw % ratio != 0);
    if (leastStored > fileBytes)
        return false;

    // Every strip but a lone one has its place and length stored in the
    // file, so there are fewer strips than bytes.
    const std::uint32_t strips = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    if (strips == 0 || strips > fileBytes)
        return false;
    std::uint64_t stored = 0;
    for (std::uint32_t i = 0; i < strips && stored < leastStored; ++i) {
        const std::uint64_t offset = TIFFGetStrileOffset(tif, i);
        const std::uint64_t count = TIFFGetStrileByteCount(tif, i);
        if (offset < fileBytes)
            stored += std::min<std::uint64_t>(count, fileBytes - offset);
    }
    return std::min<std::uint64_t>(stored, fileBytes) >= leastStored;
}

platform::Bitmap LoadTiff(const QString& path)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return {};
    TIFFOpenOptionsSetErrorHandlerExtR(options, QuietTiffHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, QuietTiffHandler, nullptr);
    std::unique_ptr<TIFF, TiffCloser> tif(TIFFOpenExt(QFile::encodeName(path).constData(), "r", options));
    TIFFOpenOptionsFree(options);
    if (!tif)
        return {};

    std::uint32_t width = 0, height = 0;
    std::uint16_t samples = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples); // read as the format has it; RGBA reading needs no more
    if (!IsShowablePictureSize(width, height) || !FileCanHoldPixels(tif.get()))
        return {};

    // The raster and the picture: sizes checked above, products in 64 bits.
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    std::unique_ptr<std::uint32_t[]> raster(new (std::nothrow) std::uint32_t[pixels]);
    QImage picture(int(width), int(height), QImage::Format_RGB888);
    if (!raster || picture.isNull())
        return {};

    // Every strip must be read: past one that cannot be (a cut-off file),
    // the raster holds no picture, only what the memory held before.
    if (!TIFFReadRGBAImage(tif.get(), width, height, raster.get(), 1))
        return {};
    // The raster runs from the bottom line up, each word red, green, blue
    // and alpha from its low byte on.
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint32_t* src = raster.get() + std::size_t(height - 1 - y) * width;
        std::uint8_t* dst = picture.scanLine(int(y));
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t p = src[x];
            const std::uint32_t a = TIFFGetA(p);
            dst[3 * x] = Premultiply(TIFFGetR(p), a);
            dst[3 * x + 1] = Premultiply(TIFFGetG(p), a);
            dst[3 * x + 2] = Premultiply(TIFFGetB(p), a);
        }
    }
    return platform::Bitmap(std::move(picture));
}

platform::Bitmap LoadByContent(QFile& file)
{
    if (file.size() > kMaxPictureFileBytes)
        return {};
    const QByteArray bytes = file.readAll();
    file.close();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The content decides the decoder, as the system's picture loader does.
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!IsShowablePictureSize(size.width(), size.height()))
        return {};
    QImage image = reader.read();
    if (image.isNull())
        return {};
    return platform::Bitmap(image.convertToFormat(QImage::Format_RGB888));
}

} // namespace

bool IsShowablePictureSize(std::int64_t width, std::int64_t height)
{
    return width >= 1 && height >= 1 && width <= CPictureCtrl::kMaxPictureSide
           && height <= CPictureCtrl::kMaxPictureSide && width * height <= CPictureCtrl::kMaxPicturePixels;
}

CPictureCtrl::CPictureCtrl(QWidget* parent) : platform::Static(parent) {}

platform::Bitmap CPictureCtrl::LoadPicture(const QString& path)
{
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString lower = path.toLower();
    if (lower.contains(QLatin1String(".tif"))) {
        file.close();
        return LoadTiff(path);
    }
    if (lower.contains(QLatin1String(".bmp")) || lower.contains(QLatin1String(".jpg")))
        return LoadByContent(file);
    return {};
}

bool CPictureCtrl::ShowFile(const QString& path)
{
    m_bitmap = LoadPicture(path);
    if (m_bitmap.IsNull()) {
        m_nWidth = m_nHeight = m_nBitsPerPixel = 0;
    } else {
        m_nWidth = m_bitmap.Width();
        m_nHeight = m_bitmap.Height();
        m_nBitsPerPixel = m_bitmap.Image().depth();
    }
    DrawPicture();
    return true;
}

void CPictureCtrl::DrawPicture()
{
    update();
}

bool CPictureCtrl::OnEraseBkgnd(platform::Dc&)
{
    return true; // no background of its own
}

void CPictureCtrl::OnPaint(platform::Dc& dc)
{
    if (m_bitmap.IsNull())
        return;
    const QRect r = rect();
    dc.SetStretchBltMode(platform::COLORONCOLOR);
    dc.StretchBlt(0, 0, r.width(), r.height(), m_bitmap, 0, 0, m_bitmap.Width(), m_bitmap.Height(), platform::SRCCOPY);
}
