#include "video/DisplayPicture.h"

#include <algorithm>
#include <cstdlib>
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

void WeavePlane(std::uint8_t* dst, const std::uint8_t* src, std::size_t lineBytes, int pairs, FieldShow fields)
{
    for (int k = 0; k < pairs; ++k) {
        const std::uint8_t* first = src + lineBytes * std::size_t(k);
        const std::uint8_t* second = src + lineBytes * std::size_t(pairs + k);
        if (fields == FieldShow::FirstFieldDoubled)
            second = first;
        else if (fields == FieldShow::SecondFieldDoubled)
            first = second;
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
    WeaveYuvFieldsTo(dst, src, width, height, secondField ? FieldShow::Woven : FieldShow::FirstFieldDoubled);
}

void WeaveYuvFieldsTo(std::uint8_t* dst, const std::uint8_t* src, int width, int height, FieldShow fields)
{
    if (!dst || !src || !IsFieldPicture(height) || !IsDrawablePictureSize(width, height, true))
        return;
    const std::size_t ySize = std::size_t(width) * std::size_t(height);
    const std::size_t cLine = std::size_t(width / 2);
    const std::size_t cSize = cLine * std::size_t(height / 2);
    WeavePlane(dst, src, std::size_t(width), height / 2, fields);
    WeavePlane(dst + ySize, src + ySize, cLine, height / 4, fields);
    WeavePlane(dst + ySize + cSize, src + ySize + cSize, cLine, height / 4, fields);
}

int TileBytesPerLine(int tileWidth)
{
    return (tileWidth * 4 + 63) & ~63;
}

QImage MakeTileImage(int tileWidth, int tileHeight, QImage::Format format)
{
    if (tileWidth <= 0 || tileHeight <= 0)
        return QImage();
    const int bpl = TileBytesPerLine(tileWidth);
    // Room behind the last line for one more line (the colour conversion
    // works on pairs of lines) and the vector stores of the last pixels.
    auto* data = static_cast<uchar*>(std::calloc(std::size_t(bpl) * (tileHeight + 1) + 256, 1));
    if (!data)
        return QImage();
    return QImage(data, tileWidth, tileHeight, bpl, TileImageFormat(format), [](void* p) { std::free(p); }, data);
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
    sws_freeContext(m_convert.ctx);
}

bool CTileScaler::Run(Pass& pass, const Planes& src, int srcW, int srcH, int srcFormat, const Planes& dst, int dstW,
                      int dstH, int dstFormat)
{
    if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0)
        return false;
    // The context is kept while sizes and formats stay: libswscale's own
    // cache compares the flags it adjusted during set-up with the ones asked
    // for and would build a new context for every picture.
    const Setup setup{srcW, srcH, srcFormat, dstW, dstH, dstFormat};
    if (!pass.ctx || !(setup == pass.setup)) {
        sws_freeContext(pass.ctx);
        pass.ctx = sws_getContext(srcW, srcH, AVPixelFormat(srcFormat), dstW, dstH, AVPixelFormat(dstFormat),
                                  SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
        pass.setup = setup;
    }
    if (!pass.ctx)
        return false;
    const std::uint8_t* const planes[4] = {src.data[0], src.data[1], src.data[2], nullptr};
    const int strides[4] = {src.stride[0], src.stride[1], src.stride[2], 0};
    std::uint8_t* const dstPlanes[4] = {const_cast<std::uint8_t*>(dst.data[0]), const_cast<std::uint8_t*>(dst.data[1]),
                                        const_cast<std::uint8_t*>(dst.data[2]), nullptr};
    const int dstStrides[4] = {dst.stride[0], dst.stride[1], dst.stride[2], 0};
    return sws_scale(pass.ctx, planes, strides, 0, srcH, dstPlanes, dstStrides) == dstH;
}

void CTileScaler::ScalePlanes(const Planes& src, int srcW, int srcH, const Planes& dst, int dstW, int dstH)
{
    // 4:2:0: the chroma planes have half the columns and lines, rounded up.
    m_luma.Scale(src.data[0], src.stride[0], srcW, srcH, const_cast<std::uint8_t*>(dst.data[0]), dst.stride[0], dstW,
                 dstH);
    for (int p = 1; p < 3; ++p)
        m_chroma.Scale(src.data[p], src.stride[p], (srcW + 1) / 2, (srcH + 1) / 2,
                       const_cast<std::uint8_t*>(dst.data[p]), dst.stride[p], (dstW + 1) / 2, (dstH + 1) / 2);
}

namespace {

// libswscale's vector code stores whole vectors: a line may be written up to
// a vector past its width, and the last line past the end of its plane.
constexpr int kStoreSlack = 256;
int AlignLine(int bytes) { return (bytes + 63) & ~63; }

// The lines of a decoded picture that one pass reads: one field of a
// field-stacked picture (f = 0 or 1) or the whole picture, cropped.
struct SourceArea {
    int lines, top, bottom, srcW, srcH;
};

SourceArea AreaOf(int width, int height, bool stacked, const PictureCrop& crop)
{
    SourceArea a;
    a.lines = stacked ? height / 2 : height;
    a.top = stacked ? crop.top / 2 : crop.top;
    a.bottom = stacked ? crop.bottom / 2 : crop.bottom;
    a.srcW = width - crop.left - crop.right;
    a.srcH = a.lines - a.top - a.bottom;
    return a;
}

} // namespace

PictureView ViewOfBuffer(const std::uint8_t* buffer, int width, int height, PictureKind kind)
{
    PictureView v;
    v.kind = v.path = kind;
    v.width = width;
    v.height = height;
    if (!buffer || width <= 0 || height <= 0)
        return v;
    const std::size_t w = std::size_t(width);
    if (kind == PictureKind::Yuv) {
        const std::size_t cw = w / 2;
        const std::uint8_t* u = buffer + w * std::size_t(height);
        const std::uint8_t* planes[3] = {buffer, u, u + cw * std::size_t(height / 2)};
        const int lines[3] = {height, height / 2, height / 2};
        for (int p = 0; p < 3; ++p) {
            const std::size_t line = p == 0 ? w : cw;
            v.plane[p] = planes[p];
            v.stride[p] = int(line);
            v.field[0][p] = planes[p];
            v.field[1][p] = planes[p] + line * std::size_t(lines[p] / 2);
            v.fieldStride[p] = int(line);
        }
    } else {
        const std::size_t line = w * 3;
        v.plane[0] = v.field[0][0] = buffer;
        v.field[1][0] = buffer + line * std::size_t(height / 2);
        v.stride[0] = v.fieldStride[0] = int(line);
    }
    return v;
}

PictureView ViewOfInterleaved(const std::uint8_t* const plane[3], const int stride[3], int width, int height,
                              int firstField)
{
    PictureView v;
    v.kind = v.path = PictureKind::Yuv;
    v.width = width;
    v.height = height;
    const int first = firstField ? 1 : 0;
    for (int p = 0; p < 3; ++p) {
        v.plane[p] = plane[p];
        v.stride[p] = stride[p];
        v.field[0][p] = plane[p] + std::ptrdiff_t(first) * stride[p];
        v.field[1][p] = plane[p] + std::ptrdiff_t(1 - first) * stride[p];
        v.fieldStride[p] = 2 * stride[p];
    }
    return v;
}

void CopyToBuffer(const PictureView& v, std::uint8_t* buffer, std::size_t bufferSize)
{
    const bool yuv = v.kind == PictureKind::Yuv;
    if (v.IsNull() || !buffer || !IsDrawablePictureSize(v.width, v.height, yuv)
        || (yuv ? YuvPictureBytes(v.width, v.height) : RgbPictureBytes(v.width, v.height)) > bufferSize)
        return;
    const PictureView out = ViewOfBuffer(buffer, v.width, v.height, v.kind);
    const int planes = yuv ? 3 : 1;
    for (int p = 0; p < planes; ++p) {
        const std::size_t bytes = std::size_t(p == 0 ? (yuv ? v.width : v.width * 3) : v.width / 2);
        const int lines = p == 0 ? v.height : v.height / 2;
        auto* dst = const_cast<std::uint8_t*>(out.plane[p]);
        if (IsFieldPicture(v.height)) {
            for (int f = 0; f < 2; ++f)
                for (int k = 0; k < lines / 2; ++k)
                    std::memcpy(dst + std::size_t(f * (lines / 2) + k) * bytes,
                                v.field[f][p] + std::ptrdiff_t(k) * v.fieldStride[p], bytes);
        } else {
            for (int k = 0; k < lines; ++k)
                std::memcpy(dst + std::size_t(k) * bytes, v.plane[p] + std::ptrdiff_t(k) * v.stride[p], bytes);
        }
    }
}

bool CTileScaler::Scale(const PictureView& picture, FieldShow fields, int tileWidth, int tileHeight,
                        QImage::Format format, QImage& out)
{
    const bool yuv = picture.kind == PictureKind::Yuv;
    if (picture.IsNull() || !IsDrawablePictureSize(picture.width, picture.height, yuv) || tileWidth <= 0
        || tileHeight <= 0)
        return false;
    format = TileImageFormat(format);
    if (out.width() != tileWidth || out.height() != tileHeight || out.format() != format
        || out.bytesPerLine() != TileBytesPerLine(tileWidth) || !out.isDetached())
        out = MakeTileImage(tileWidth, tileHeight, format); // a shared picture's copy would lack the room behind
    if (out.isNull())
        return false;
    return yuv ? ScaleYuv(picture, fields, tileWidth, tileHeight, out)
               : ScaleRgb(picture, fields, tileWidth, tileHeight, out);
}

// The planes one pass reads: field f of a field picture (the whole picture
// for f = -1), from its line `top` and column `left` on.
CTileScaler::Planes CTileScaler::SourcePlanes(const PictureView& v, int f, int top, int left)
{
    Planes s{};
    const bool yuv = v.kind == PictureKind::Yuv;
    for (int p = 0; p < (yuv ? 3 : 1); ++p) {
        const int stride = f < 0 ? v.stride[p] : v.fieldStride[p];
        const std::uint8_t* line0 = f < 0 ? v.plane[p] : v.field[f][p];
        const int lineTop = p == 0 ? top : top / 2;
        const int column = !yuv ? left * 3 : p == 0 ? left : left / 2;
        s.data[p] = line0 + std::ptrdiff_t(lineTop) * stride + column;
        s.stride[p] = stride;
    }
    return s;
}

bool CTileScaler::ScaleYuv(const PictureView& v, FieldShow fields, int tileWidth, int tileHeight, QImage& out)
{
    const bool stacked = IsFieldPicture(v.height) && fields != FieldShow::Frame;
    const PictureCrop crop = CropFor(v.width, v.height, v.path == PictureKind::Yuv);
    const SourceArea area = AreaOf(v.width, v.height, stacked, crop);
    if (area.srcW <= 0 || area.srcH <= 0)
        return false;

    // The tile-sized planes: luma, then the two chroma planes, each line
    // padded for the scaler's vector stores.
    // The planes have an even number of lines: libswscale converts 4:2:0 to
    // RGB with its fast code only for an even height (an odd one costs it
    // about fifteen times as much), so an odd tile gets its last line again.
    const int evenHeight = (tileHeight + 1) & ~1;
    const int ys = AlignLine(tileWidth), cs = AlignLine((tileWidth + 1) / 2), tch = evenHeight / 2;
    m_tile.resize(std::size_t(ys) * evenHeight + 2 * std::size_t(cs) * tch + kStoreSlack);
    std::uint8_t* ty = m_tile.data();
    std::uint8_t* tu = ty + std::size_t(ys) * evenHeight;
    std::uint8_t* tv = tu + std::size_t(cs) * tch;
    const Planes tile{{ty, tu, tv}, {ys, cs, cs}};

    if (fields == FieldShow::Woven && stacked) {
        // Each field into every other line of the tile: the first field into
        // lines 0, 2, 4 ..., the second into lines 1, 3, 5 ...
        const Planes even{{ty, tu, tv}, {2 * ys, 2 * cs, 2 * cs}};
        const Planes odd{{ty + ys, tu + cs, tv + cs}, {2 * ys, 2 * cs, 2 * cs}};
        ScalePlanes(SourcePlanes(v, 0, area.top, crop.left), area.srcW, area.srcH, even, tileWidth,
                    (tileHeight + 1) / 2);
        if (tileHeight >= 2)
            ScalePlanes(SourcePlanes(v, 1, area.top, crop.left), area.srcW, area.srcH, odd, tileWidth,
                        tileHeight / 2);
    } else {
        const int f = !stacked ? -1 : fields == FieldShow::SecondFieldDoubled ? 1 : 0;
        ScalePlanes(SourcePlanes(v, f, area.top, crop.left), area.srcW, area.srcH, tile, tileWidth, tileHeight);
    }
    if (evenHeight != tileHeight)
        std::memcpy(ty + std::size_t(ys) * tileHeight, ty + std::size_t(ys) * (tileHeight - 1), std::size_t(ys));
    // The extra line lands in the room MakeTileImage leaves behind the picture.
    const Planes pixels{{out.bits(), nullptr, nullptr}, {int(out.bytesPerLine()), 0, 0}};
    return Run(m_convert, tile, tileWidth, evenHeight, AV_PIX_FMT_YUV420P, pixels, tileWidth, evenHeight,
               AV_PIX_FMT_RGB32);
}

namespace {

// One pixel of packed blue, green, red as 0x00RRGGBB: four bytes are read
// where the pixel is not the last of its line (a whole word is cheaper than
// three bytes), three where it is.
inline std::uint32_t LoadBgr(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v & 0xFFFFFFu;
}
inline std::uint32_t LoadBgrLast(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16);
}

// f / 256 of the way from p0 to p1, for each 8-bit channel of 0x00RRGGBB
// (two channels per multiply: each lane's product stays below 65536).
inline std::uint32_t Lerp(std::uint32_t p0, std::uint32_t p1, std::uint32_t f)
{
    const std::uint32_t nf = 256 - f;
    const std::uint32_t rb = (((p0 & 0xFF00FFu) * nf + (p1 & 0xFF00FFu) * f) >> 8) & 0xFF00FFu;
    const std::uint32_t g = (((p0 & 0x00FF00u) * nf + (p1 & 0x00FF00u) * f) >> 8) & 0x00FF00u;
    return rb | g;
}

// Where output position i of n samples from src samples, centre on centre, in 1/256.
inline long SourceAt(int i, int n, int src)
{
    const long at = ((2L * i + 1) * src * 256) / (2L * n) - 128;
    return at < 0 ? 0 : at;
}

} // namespace

void CTileScaler::ScaleBgr(const std::uint8_t* src, int srcStride, int srcW, int srcH, std::uint8_t* dst,
                           int dstStride, int dstW, int dstH)
{
    // Bilinear, in the packed format as it lies: libswscale reads packed RGB
    // by turning every pixel of the lines it scales into YUV and back, which
    // costs more than twice this.
    if (int(m_column.size()) != dstW || m_columnSource != srcW) {
        m_column.resize(std::size_t(dstW));
        m_columnSource = srcW;
        for (int x = 0; x < dstW; ++x) {
            const long at = SourceAt(x, dstW, srcW);
            int i = int(at >> 8), f = int(at & 255);
            if (i >= srcW - 1) {
                i = srcW - 1;
                f = 0;
            }
            m_column[std::size_t(x)] = Column{3 * i, 3 * std::min(i + 1, srcW - 1), std::uint32_t(f)};
        }
    }
    const int lastOffset = 3 * (srcW - 1); // a four-byte read there could leave the picture
    for (int y = 0; y < dstH; ++y) {
        const long at = SourceAt(y, dstH, srcH);
        int j = int(at >> 8);
        std::uint32_t g = std::uint32_t(at & 255);
        if (j >= srcH - 1) {
            j = srcH - 1;
            g = 0;
        }
        const std::uint8_t* r0 = src + std::ptrdiff_t(j) * srcStride;
        const std::uint8_t* r1 = src + std::ptrdiff_t(std::min(j + 1, srcH - 1)) * srcStride;
        auto* o = reinterpret_cast<std::uint32_t*>(dst + std::ptrdiff_t(y) * dstStride);
        for (int x = 0; x < dstW; ++x) {
            const Column& c = m_column[std::size_t(x)];
            std::uint32_t t, u;
            if (c.right < lastOffset) {
                t = Lerp(LoadBgr(r0 + c.left), LoadBgr(r0 + c.right), c.weight);
                u = Lerp(LoadBgr(r1 + c.left), LoadBgr(r1 + c.right), c.weight);
            } else {
                t = Lerp(LoadBgrLast(r0 + c.left), LoadBgrLast(r0 + c.right), c.weight);
                u = Lerp(LoadBgrLast(r1 + c.left), LoadBgrLast(r1 + c.right), c.weight);
            }
            o[x] = 0xFF000000u | Lerp(t, u, g);
        }
    }
}

bool CTileScaler::ScaleRgb(const PictureView& v, FieldShow fields, int tileWidth, int tileHeight, QImage& out)
{
    const bool stacked = IsFieldPicture(v.height) && fields != FieldShow::Frame;
    const PictureCrop crop = CropFor(v.width, v.height, false);
    const SourceArea area = AreaOf(v.width, v.height, stacked, crop);
    if (area.srcW <= 0 || area.srcH <= 0)
        return false;
    const int bpl = int(out.bytesPerLine());
    if (fields == FieldShow::Woven && stacked) {
        // The first field into lines 0, 2, 4 ..., the second into 1, 3, 5 ...
        const Planes first = SourcePlanes(v, 0, area.top, crop.left), second = SourcePlanes(v, 1, area.top, crop.left);
        ScaleBgr(first.data[0], first.stride[0], area.srcW, area.srcH, out.bits(), 2 * bpl, tileWidth,
                 (tileHeight + 1) / 2);
        ScaleBgr(second.data[0], second.stride[0], area.srcW, area.srcH, out.bits() + bpl, 2 * bpl, tileWidth,
                 tileHeight / 2);
        return true;
    }
    const Planes src = SourcePlanes(v, !stacked ? -1 : fields == FieldShow::SecondFieldDoubled ? 1 : 0, area.top,
                                    crop.left);
    ScaleBgr(src.data[0], src.stride[0], area.srcW, area.srcH, out.bits(), bpl, tileWidth, tileHeight);
    return true;
}
