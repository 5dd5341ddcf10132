/*
 * Turns a decoded channel picture into a snapshot file. SourceImage reads a bottom-up BGR24 or
 * planar 4:2:0 buffer into a top-down RGB32 image. SaveFrame crops the blank edges, stretches the
 * rest to the snapshot size, paints the caption and passes the result to the BMP, JPEG or TIFF
 * writer. Each writer writes a .part file and removes it on failure, with errno kept. SaveFrame
 * renames the file into place only when it is whole and leaves the error number in m_nLastError.
 * The free functions build file names, for the saver and for checking ahead whether a named
 * snapshot would replace a file.
 */
#include "video/Snapshot.h"

#include "media/ColorConvert.h"

#include <QGuiApplication>
#include <QPainter>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <sys/stat.h>

extern "C" {
#include <jpeglib.h>
#include <tiffio.h>
}

QRect SnapshotCropRect(int width, int height)
{
    // Pictures up to 700 wide lose 6 columns on the left, 5 on the right, 6 lines at the top and 4
    // at the bottom: 352 x 288 gives 341 x 278 from (6, 6). Wider ones lose 12, 10, 12 and 8: 720
    // x 576 gives 698 x 556 from (12, 12).
    if (width <= 700)
        return QRect(6, 6, width - 11, height - 10);
    return QRect(12, 12, width - 22, height - 20);
}

QPoint SnapshotCaptionPoint(int n, int f)
{
    // f is SetFont's negative height, so n * f / 2 moves left by about half the font height per
    // caption byte, roughly centring the text. With f = -21 and 10 bytes, x = (SNAPSHOT_WIDTH -
    // 105) / 2 and y = SNAPSHOT_HEIGHT - 31, so the 21-pixel text ends 10 lines above the bottom.
    return QPoint((SNAPSHOT_WIDTH + (n * f) / 2) / 2, SNAPSHOT_HEIGHT + f - 10);
}

const char* SnapshotExtension(int saveFormat)
{
    if (saveFormat == SNAPSHOT_JPEG)
        return ".jpg";
    if (saveFormat == SNAPSHOT_BMP)
        return ".bmp";
    // Any format that is neither JPEG nor BMP gets .tif, which matches SaveFrame's choice of the
    // TIFF writer.
    return ".tif";
}

std::string SafeSnapshotBaseName(const std::string& baseName)
{
    std::string out;
    // Separators and NULs become '_', then each '..' becomes '__', and the search resumes at the
    // replacement: 'a/../b' turns into 'a____b' and '....' into '____'.
    for (char c : baseName)
        out.push_back((c == '/' || c == '\\' || c == '\0') ? '_' : c);
    for (std::size_t p = out.find(".."); p != std::string::npos; p = out.find("..", p))
        out.replace(p, 2, "__");
    return out;
}

std::string SnapshotFileName(const std::string& baseName, int channel, const std::tm& t)
{
    char buf[64];
    const std::string base = SafeSnapshotBaseName(baseName);
    // A named base gets only the channel number, so channel 0 of 'door' is 'door_01'. An empty
    // base gets the local time from year down to second, then '_00' and the channel number, so
    // channel 4 ends in '_0005'.
    if (!base.empty()) {
        std::snprintf(buf, sizeof buf, "_%02d", channel + 1);
        return base + buf;
    }
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d_00%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec, channel + 1);
    return buf;
}

bool SnapshotNameInUse(const std::string& folder, const std::string& baseName, const std::vector<int>& channels,
                       int saveFormat)
{
    // Only names built from a base name are checked; time-stamped names are never reported as in
    // use.
    if (SafeSnapshotBaseName(baseName).empty())
        return false;
    std::string dir = folder;
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    for (int channel : channels) {
        const std::string path = dir + SnapshotFileName(baseName, channel, std::tm{}) + SnapshotExtension(saveFormat);
        struct stat st {};
        // A folder of that name is not replaced: saving there fails and says so.
        if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
            return true;
    }
    return false;
}

CSnapshotWriter::CSnapshotWriter() = default;

void CSnapshotWriter::SetFont(const QFont* model, int points, int weight, const std::string& face)
{
    QFont f = model ? *model : QFont();
    // 16 points gives -(int)21.78 = -21, which means a 21-pixel font; SnapshotCaptionPoint expects
    // this negative value.
    m_nFontHeight = -static_cast<int>(points * 1.33 + 0.5);
    f.setFamily(QString::fromStdString(face));
    f.setPixelSize(-m_nFontHeight);
    // LOGFONT weights 100..900 map onto Qt's weights of the same values.
    f.setWeight(static_cast<QFont::Weight>(weight));
    m_font = f;
}

namespace {

// The source as a top-down RGB32 picture, or a null image when the bytes do not
// hold a picture of that size.
QImage SourceImage(const std::uint8_t* picture, std::size_t bytes, int width, int height, SnapshotPixels pixels)
{
    // The side limits refuse the picture before any size product is formed, which keeps w * h * 3
    // small.
    if (picture == nullptr || width < 24 || height < 24 || width > 4096 || height > 4096)
        return {};
    const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    QImage img(width, height, QImage::Format_RGB32);
    if (pixels == SnapshotPixels::RGB24) {
        if (bytes < w * h * 3)
            return {};
        // Bottom-up rows of blue, green, red.
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* src = picture + (h - 1 - y) * w * 3;
            auto* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < width; ++x, src += 3)
                dst[x] = qRgb(src[2], src[1], src[0]);
        }
        return img;
    }
    // Odd sizes are refused because 4:2:0 chroma needs whole pairs of lines and columns. The
    // buffer must hold the luma plane plus two quarter-size planes, so 720 x 576 needs 622,080
    // bytes.
    if ((width & 1) || (height & 1) || bytes < w * h * 3 / 2)
        return {};
    std::vector<std::uint8_t> bgr(w * h * 3);
    const std::uint8_t* yp = picture;
    const std::uint8_t* up = yp + w * h;
    const std::uint8_t* vp = up + w * h / 4;
    ConvertYV12ToBGR24(bgr.data(), width, yp, up, vp, width, width / 2, width, height);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* src = bgr.data() + y * w * 3;
        auto* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < width; ++x, src += 3)
            dst[x] = qRgb(src[2], src[1], src[0]);
    }
    return img;
}

// mgr comes first so the pointer libjpeg keeps in cinfo->err can be cast to the whole struct to
// reach the jump buffer.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void JpegErrorExit(j_common_ptr cinfo)
{
    // Return to the writer instead of ending the process.
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

void JpegSilent(j_common_ptr) {}

void PutLe16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
void PutLe32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

} // namespace

bool CSnapshotWriter::WriteBmp(const QImage& image, const std::string& path)
{
    const int w = image.width(), h = image.height();
    const std::uint32_t pixelBytes = static_cast<std::uint32_t>(w * h * 3);
    // The header is 14 bytes of file header and 40 of info header. It holds the file size at 2,
    // pixel offset 54 at 10, info size 40 at 14, width and height at 18 and 22, one plane and 24
    // bits at 26 and 28, and pixel bytes at 34; compression at 30 stays 0. A positive height means
    // the rows are stored bottom first.
    std::uint8_t head[54] = {};
    head[0] = 'B';
    head[1] = 'M';
    PutLe32(head + 2, pixelBytes + 54);
    PutLe32(head + 10, 54);
    PutLe32(head + 14, 40);
    PutLe32(head + 18, static_cast<std::uint32_t>(w));
    PutLe32(head + 22, static_cast<std::uint32_t>(h));
    PutLe16(head + 26, 1);
    PutLe16(head + 28, 24);
    PutLe32(head + 34, pixelBytes);
    std::vector<std::uint8_t> data(head, head + 54);
    data.resize(54 + pixelBytes);
    std::uint8_t* out = data.data() + 54;
    for (int y = h - 1; y >= 0; --y) { // bottom row first
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            *out++ = static_cast<std::uint8_t>(qBlue(row[x]));
            *out++ = static_cast<std::uint8_t>(qGreen(row[x]));
            *out++ = static_cast<std::uint8_t>(qRed(row[x]));
        }
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // errno is taken right after fwrite because fclose may change it. The fwrite error wins when
    // both calls fail, and the fclose error is used when only fclose fails.
    const int writeError = errno;
    const bool closed = std::fclose(f) == 0;
    if (!(ok && closed)) {
        const int e = ok ? errno : writeError;
        // errno is put back after remove, since remove may overwrite it and SaveFrame reads it.
        std::remove(path.c_str());
        errno = e;
        return false;
    }
    return true;
}

bool CSnapshotWriter::WriteJpeg(const QImage& image, const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const int w = image.width(), h = image.height();
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 3);
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegErrorExit;
    err.mgr.output_message = JpegSilent;
    // A libjpeg error arrives here through JpegErrorExit's longjmp. The compressor is destroyed
    // and the file closed and removed, and errno as it stood at the error is returned.
    if (setjmp(err.jump)) {
        const int e = errno;
        jpeg_destroy_compress(&cinfo);
        std::fclose(f);
        std::remove(path.c_str());
        errno = e;
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // in_color_space must be set before jpeg_set_defaults, which chooses the colour handling from
    // it; the quality stays at the library default.
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(static_cast<int>(cinfo.next_scanline)));
        for (int x = 0; x < w; ++x) {
            row[3 * x] = static_cast<std::uint8_t>(qRed(src[x]));
            row[3 * x + 1] = static_cast<std::uint8_t>(qGreen(src[x]));
            row[3 * x + 2] = static_cast<std::uint8_t>(qBlue(src[x]));
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The stdio destination's last flush is only checked here.
    const bool ok = std::ferror(f) == 0;
    const int writeError = errno;
    if (std::fclose(f) != 0 || !ok) {
        const int e = ok ? errno : writeError;
        std::remove(path.c_str());
        errno = e;
        return false;
    }
    return true;
}

bool CSnapshotWriter::WriteTiff(const QImage& image, const std::string& path)
{
    TIFF* tif = TIFFOpen(path.c_str(), "wb"); // write, big-endian
    if (!tif)
        return false;
    const int w = image.width(), h = image.height();
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(h));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    // Each row goes into its own PackBits-compressed strip, top row first, in the image's own
    // order.
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_NONE);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 3);
    bool ok = true;
    for (int y = 0; y < h && ok; ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            row[3 * x] = static_cast<std::uint8_t>(qRed(src[x]));
            row[3 * x + 1] = static_cast<std::uint8_t>(qGreen(src[x]));
            row[3 * x + 2] = static_cast<std::uint8_t>(qBlue(src[x]));
        }
        ok = TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0) == 1;
    }
    ok = ok && TIFFFlush(tif) == 1;
    // errno is kept before TIFFClose, so the error of the failed write or flush is the one
    // reported.
    const int e = errno;
    TIFFClose(tif);
    if (!ok) {
        std::remove(path.c_str());
        errno = e;
    }
    return ok;
}

bool CSnapshotWriter::SaveFrame(const std::uint8_t* picture, std::size_t pictureBytes, int width, int height,
                                SnapshotPixels pixels, int saveFormat, const std::string& folder,
                                const std::string& name, const std::string& caption,
                                platform::COLORREF captionColour)
{
    m_nLastError = 0;
    const QImage source = SourceImage(picture, pictureBytes, width, height, pixels);
    if (source.isNull()) {
        // EINVAL covers a null picture, too few bytes, odd YUV sizes and a side outside 24 to
        // 4096.
        m_nLastError = EINVAL;
        return false;
    }
    // The blank edges are cut off and the rest stretched to the snapshot size without keeping the
    // aspect and without smoothing. The result is kept in RGB32 because every writer reads its
    // lines as QRgb.
    m_image = source.copy(SnapshotCropRect(width, height))
                  .scaled(SNAPSHOT_WIDTH, SNAPSHOT_HEIGHT, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                  .convertToFormat(QImage::Format_RGB32);
    {
        QPainter p(&m_image);
        p.setPen(QColor(platform::GetRValue(captionColour), platform::GetGValue(captionColour),
                        platform::GetBValue(captionColour)));
        p.setBackgroundMode(Qt::TransparentMode);
        if (m_font)
            p.setFont(*m_font);
        // The caption bytes are decoded as local 8-bit text, and the byte count, not the character
        // count, sets the centring.
        const QString text = QString::fromLocal8Bit(caption.c_str());
        const QPoint at = SnapshotCaptionPoint(static_cast<int>(caption.size()), m_nFontHeight);
        // The point is the text's top-left corner, not its baseline.
        p.drawText(QRect(at, QSize(SNAPSHOT_WIDTH * 2, SNAPSHOT_HEIGHT)), Qt::AlignLeft | Qt::AlignTop, text);
    }
    std::string path = folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
    path += SnapshotExtension(saveFormat);
    // Written beside its place and renamed over it when whole: a full disk or a
    // crash never leaves a cut-off picture, nor costs an older one of that name.
    const std::string part = path + ".part";
    bool ok;
    // errno is cleared so that a writer failing without setting it is reported as EIO.
    errno = 0;
    if (saveFormat == SNAPSHOT_BMP)
        ok = WriteBmp(m_image, part);
    else if (saveFormat == SNAPSHOT_JPEG)
        ok = WriteJpeg(m_image, part);
    else
        ok = WriteTiff(m_image, part);
    if (!ok)
        m_nLastError = errno != 0 ? errno : EIO;
    // The rename replaces any older file of that name. If it fails, the rename error is kept
    // before the .part is removed.
    if (ok && std::rename(part.c_str(), path.c_str()) != 0) {
        m_nLastError = errno;
        std::remove(part.c_str());
        ok = false;
    }
    return ok;
}
