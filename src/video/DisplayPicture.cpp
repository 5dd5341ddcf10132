#include "video/DisplayPicture.h"

#include <cstring>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

bool IsDrawablePictureSize(int width, int height, bool yuv)
{
    if (width <= 0 || height <= 0 || width > kMaxPictureWidth || height > kMaxPictureHeight)
        return false;
    if (yuv && ((width | height) & 1))
        return false;
    return (yuv ? YuvPictureBytes(width, height) : RgbPictureBytes(width, height)) <= kPictureBufferSize;
}

FieldShow FieldShowFor(PictureKind kind, int height, int deinterlace)
{
    if (!IsFieldPicture(height))
        return FieldShow::Frame;
    if (deinterlace != 0)
        return FieldShow::Woven;
    // De-interlacing doubles a field's lines: on the YUV path the first
    // field's, on the RGB path (which turns the picture bottom-up before it
    // doubles) the second field's.
    return kind == PictureKind::Yuv ? FieldShow::FirstFieldDoubled : FieldShow::SecondFieldDoubled;
}

PictureCrop CropFor(int width, int height, bool yuvPath)
{
    PictureCrop c;
    if (width == 352) {
        c.left = 3;
        c.right = yuvPath ? 3 : 0;
    }
    if (IsFieldPicture(height)) {
        c.top = 16;
        c.bottom = 8;
    } else {
        c.top = 8;
        c.bottom = 4;
    }
    return c;
}

void FlipRgbPicture(std::uint8_t* picture, int width, int height, std::vector<std::uint8_t>& scratch)
{
    if (!picture || !IsDrawablePictureSize(width, height, false))
        return;
    const std::size_t bytes = RgbPictureBytes(width, height);
    scratch.resize(bytes);
    std::memcpy(scratch.data(), picture, bytes);
    FlipRgbPictureTo(picture, scratch.data(), width, height);
}

void FlipRgbPictureTo(std::uint8_t* dst, const std::uint8_t* src, int width, int height)
{
    if (!dst || !src || !IsDrawablePictureSize(width, height, false))
        return;
    const std::size_t line = std::size_t(width) * 3;
    if (IsFieldPicture(height)) {
        const int half = height / 2;
        for (int i = 0; i < half; ++i) {
            std::memcpy(dst + line * std::size_t(height - 1 - 2 * i), src + line * std::size_t(i), line);
            std::memcpy(dst + line * std::size_t(height - 2 - 2 * i), src + line * std::size_t(half + i), line);
        }
    } else {
        for (int i = 0; i < height; ++i)
            std::memcpy(dst + line * std::size_t(height - 1 - i), src + line * std::size_t(i), line);
    }
}

void DoubleFieldLines(std::uint8_t* picture, int width, int height)
{
    if (!picture || !IsDrawablePictureSize(width, height, false))
        return;
    const std::size_t line = std::size_t(width) * 3;
    // An odd height has no partner for its last line; it stays as it is
    // rather than being written past the picture.
    for (int k = 0; 2 * k + 1 < height; ++k)
        std::memcpy(picture + line * std::size_t(2 * k + 1), picture + line * std::size_t(2 * k), line);
}

namespace {

void WeavePlane(std::uint8_t* dst, const std::uint8_t* src, std::size_t lineBytes, int pairs, bool secondField)
{
    for (int k = 0; k < pairs; ++k) {
        const std::uint8_t* first = src + lineBytes * std::size_t(k);
        const std::uint8_t* second = secondField ? src + lineBytes * std::size_t(pairs + k) : first;
        std::memcpy(dst + lineBytes * std::size_t(2 * k), first, lineBytes);
        std::memcpy(dst + lineBytes * std::size_t(2 * k + 1), second, lineBytes);
    }
}

} // namespace

void WeaveYuvPicture(std::uint8_t* picture, int width, int height, bool secondField,
                     std::vector<std::uint8_t>& scratch)
{
    if (!picture || !IsFieldPicture(height) || !IsDrawablePictureSize(width, height, true))
        return;
    const std::size_t bytes = YuvPictureBytes(width, height);
    scratch.resize(bytes);
    WeaveYuvPictureTo(scratch.data(), picture, width, height, secondField);
    std::memcpy(picture, scratch.data(), bytes);
}

void WeaveYuvPictureTo(std::uint8_t* dst, const std::uint8_t* src, int width, int height, bool secondField)
{
    if (!dst || !src || !IsFieldPicture(height) || !IsDrawablePictureSize(width, height, true))
        return;
    const std::size_t ySize = std::size_t(width) * std::size_t(height);
    const std::size_t cLine = std::size_t(width / 2);
    const std::size_t cSize = cLine * std::size_t(height / 2);
    WeavePlane(dst, src, std::size_t(width), height / 2, secondField);
    WeavePlane(dst + ySize, src + ySize, cLine, height / 4, secondField);
    WeavePlane(dst + ySize + cSize, src + ySize + cSize, cLine, height / 4, secondField);
}

QImage::Format TileImageFormat(QImage::Format wanted)
{
    switch (wanted) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return wanted;
    default:
        return QImage::Format_RGB32;
    }
}

CTileScaler::~CTileScaler()
{
    for (Pass& p : m_pass)
        sws_freeContext(p.ctx);
}

bool CTileScaler::Run(Pass& pass, const std::uint8_t* const src[3], const int srcStride[3], int srcW, int srcH,
                      int srcFormat, std::uint8_t* dst, int dstStride, int dstW, int dstH, int dstFormat)
{
    if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0)
        return false;
    // The context is kept while sizes and formats stay: libswscale's own
    // cache compares the flags it adjusted during set-up with the ones asked
    // for and would build a new context for every picture.
    // Packed RGB input is read at full chroma resolution: the default averages
    // pixel pairs, which reads one pixel past an odd-width row (the next
    // line's edge would bleed into the tile's right column).
    const Setup setup{srcW, srcH, srcFormat, dstW, dstH, dstFormat};
    if (!pass.ctx || !(setup == pass.setup)) {
        sws_freeContext(pass.ctx);
        const int flags = SWS_FAST_BILINEAR | (srcFormat == AV_PIX_FMT_BGR24 ? SWS_FULL_CHR_H_INP : 0);
        pass.ctx = sws_getContext(srcW, srcH, AVPixelFormat(srcFormat), dstW, dstH, AVPixelFormat(dstFormat), flags,
                                  nullptr, nullptr, nullptr);
        pass.setup = setup;
    }
    if (!pass.ctx)
        return false;
    const std::uint8_t* const planes[4] = {src[0], src[1], src[2], nullptr};
    const int strides[4] = {srcStride[0], srcStride[1], srcStride[2], 0};
    std::uint8_t* const dstPlanes[4] = {dst, nullptr, nullptr, nullptr};
    const int dstStrides[4] = {dstStride, 0, 0, 0};
    return sws_scale(pass.ctx, planes, strides, 0, srcH, dstPlanes, dstStrides) == dstH;
}

bool CTileScaler::Scale(const std::uint8_t* picture, int width, int height, PictureKind kind, FieldShow fields,
                        int tileWidth, int tileHeight, QImage::Format format, QImage& out)
{
    const bool yuv = kind == PictureKind::Yuv;
    if (!picture || !IsDrawablePictureSize(width, height, yuv) || tileWidth <= 0 || tileHeight <= 0)
        return false;
    const bool stacked = IsFieldPicture(height) && fields != FieldShow::Frame;
    const PictureCrop crop = CropFor(width, height, yuv);
    // Lines of one field (or of the whole picture) and the crop within them.
    const int lines = stacked ? height / 2 : height;
    const int top = stacked ? crop.top / 2 : crop.top;
    const int bottom = stacked ? crop.bottom / 2 : crop.bottom;
    const int srcW = width - crop.left - crop.right;
    const int srcH = lines - top - bottom;
    if (srcW <= 0 || srcH <= 0)
        return false;

    format = TileImageFormat(format);
    if (out.width() != tileWidth || out.height() != tileHeight || out.format() != format)
        out = QImage(tileWidth, tileHeight, format);
    if (out.isNull())
        return false;

    // The planes of field f (0 or 1; always 0 for a whole picture), cropped.
    const std::size_t w = std::size_t(width);
    auto planesOf = [&](int f, const std::uint8_t* src[3], int stride[3]) {
        if (yuv) {
            const std::size_t cw = w / 2;
            const std::uint8_t* y = picture;
            const std::uint8_t* u = y + w * std::size_t(height);
            const std::uint8_t* v = u + cw * std::size_t(height / 2);
            const std::size_t cLines = std::size_t(lines / 2); // chroma lines of a field
            src[0] = y + w * (std::size_t(f) * lines + top) + crop.left;
            src[1] = u + cw * (std::size_t(f) * cLines + top / 2) + crop.left / 2;
            src[2] = v + cw * (std::size_t(f) * cLines + top / 2) + crop.left / 2;
            stride[0] = int(w);
            stride[1] = stride[2] = int(cw);
        } else {
            const std::size_t line = w * 3;
            src[0] = picture + line * (std::size_t(f) * lines + top) + std::size_t(crop.left) * 3;
            src[1] = src[2] = nullptr;
            stride[0] = int(line);
            stride[1] = stride[2] = 0;
        }
    };
    const int srcFormat = yuv ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_BGR24;
    const int dstFormat = AV_PIX_FMT_RGB32; // the 32-bit pixel of the host's byte order, as QImage keeps it
    const int bpl = int(out.bytesPerLine());
    const std::uint8_t* src[3];
    int stride[3];

    if (fields == FieldShow::Woven && stacked) {
        // Each field into every other line of the tile: the first field into
        // lines 0, 2, 4 ..., the second into lines 1, 3, 5 ...
        planesOf(0, src, stride);
        if (!Run(m_pass[0], src, stride, srcW, srcH, srcFormat, out.bits(), 2 * bpl, tileWidth, (tileHeight + 1) / 2,
                 dstFormat))
            return false;
        if (tileHeight < 2)
            return true;
        planesOf(1, src, stride);
        return Run(m_pass[1], src, stride, srcW, srcH, srcFormat, out.bits() + bpl, 2 * bpl, tileWidth, tileHeight / 2,
                   dstFormat);
    }
    planesOf(stacked && fields == FieldShow::SecondFieldDoubled ? 1 : 0, src, stride);
    return Run(m_pass[0], src, stride, srcW, srcH, srcFormat, out.bits(), bpl, tileWidth, tileHeight, dstFormat);
}
