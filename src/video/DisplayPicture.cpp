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

void CYuvSurface::Ensure(int width, int height)
{
    if (!IsDrawablePictureSize(width, height, true)) {
        Release();
        return;
    }
    if (width == m_width && height == m_height)
        return;
    m_width = width;
    m_height = height;
    // A little slack after the last plane: the scaler's vector loads may read
    // a few bytes past the end of a row.
    m_planes.assign(YuvPictureBytes(width, height) + 64, 0);
}

void CYuvSurface::Release()
{
    m_planes.clear();
    m_planes.shrink_to_fit();
    m_width = m_height = 0;
}

bool CYuvSurface::CopyPicture(const std::uint8_t* picture, int width, int height)
{
    if (!picture || IsNull() || width != m_width || height != m_height)
        return false;
    const std::size_t ySize = std::size_t(width) * std::size_t(height);
    const std::size_t cSize = std::size_t(width / 2) * std::size_t(height / 2);
    std::uint8_t* y = m_planes.data();
    std::memcpy(y, picture, ySize);                              // Y
    std::memcpy(y + ySize, picture + ySize + cSize, cSize);      // V
    std::memcpy(y + ySize + cSize, picture + ySize, cSize);      // U
    return true;
}

CTileScaler::~CTileScaler()
{
    sws_freeContext(m_ctx);
}

bool CTileScaler::Prepare(int srcW, int srcH, int srcFormat, int dstW, int dstH, QImage& out)
{
    if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0)
        return false;
    // Full-resolution chroma input: with packed RGB the default averages pixel
    // pairs, which reads one pixel past an odd-width row (the next line's edge
    // bleeds into the tile's right column).
    // The context is kept while sizes and format stay: libswscale's own cache
    // compares the flags it adjusted during set-up with the ones asked for and
    // would build a new context for every picture.
    const Setup setup{srcW, srcH, srcFormat, dstW, dstH};
    if (!m_ctx || !(setup == m_setup)) {
        sws_freeContext(m_ctx);
        m_ctx = sws_getContext(srcW, srcH, AVPixelFormat(srcFormat), dstW, dstH, AV_PIX_FMT_RGB32,
                               SWS_FAST_BILINEAR | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr);
        m_setup = setup;
    }
    if (!m_ctx)
        return false;
    if (out.width() != dstW || out.height() != dstH || out.format() != QImage::Format_RGB32)
        out = QImage(dstW, dstH, QImage::Format_RGB32);
    return !out.isNull();
}

bool CTileScaler::ScaleYuv(const CYuvSurface& surface, const PictureCrop& crop, int tileWidth, int tileHeight,
                           QImage& out)
{
    if (surface.IsNull())
        return false;
    const int w = surface.Width(), h = surface.Height();
    const int srcW = w - crop.left - crop.right;
    const int srcH = h - crop.top - crop.bottom;
    if (crop.left < 0 || crop.top < 0 || crop.right < 0 || crop.bottom < 0)
        return false;
    if (!Prepare(srcW, srcH, AV_PIX_FMT_YUV420P, tileWidth, tileHeight, out))
        return false;
    const int cw = w / 2;
    // The chroma planes start at the nearest whole chroma sample of the crop.
    const std::uint8_t* src[4] = {
        surface.Y() + std::size_t(crop.top) * w + crop.left,
        surface.U() + std::size_t(crop.top / 2) * cw + crop.left / 2,
        surface.V() + std::size_t(crop.top / 2) * cw + crop.left / 2,
        nullptr,
    };
    const int srcStride[4] = {w, cw, cw, 0};
    std::uint8_t* dst[4] = {out.bits(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {int(out.bytesPerLine()), 0, 0, 0};
    return sws_scale(m_ctx, src, srcStride, 0, srcH, dst, dstStride) == tileHeight;
}

bool CTileScaler::ScaleRgb(const std::uint8_t* picture, int width, int height, const PictureCrop& crop, int tileWidth,
                           int tileHeight, QImage& out)
{
    if (!picture || !IsDrawablePictureSize(width, height, false))
        return false;
    const int srcW = width - crop.left - crop.right;
    const int srcH = height - crop.top - crop.bottom;
    if (crop.left < 0 || crop.top < 0 || crop.right < 0 || crop.bottom < 0)
        return false;
    if (!Prepare(srcW, srcH, AV_PIX_FMT_BGR24, tileWidth, tileHeight, out))
        return false;
    // The buffer is bottom-up: the picture's top line is the buffer's last.
    // Walk it upwards with a negative stride, starting below the top crop.
    const int line = width * 3;
    const std::uint8_t* top = picture + std::size_t(height - 1 - crop.top) * line + std::size_t(crop.left) * 3;
    const std::uint8_t* src[4] = {top, nullptr, nullptr, nullptr};
    const int srcStride[4] = {-line, 0, 0, 0};
    std::uint8_t* dst[4] = {out.bits(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {int(out.bytesPerLine()), 0, 0, 0};
    return sws_scale(m_ctx, src, srcStride, 0, srcH, dst, dstStride) == tileHeight;
}
