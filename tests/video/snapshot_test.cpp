/*
 * Tests the snapshot pipeline from geometry and naming helpers through written files and the
 * background saver. The pure functions (crop rectangle, caption point, file name, extension,
 * name-in-use check) are checked against worked values. The SnapshotFiles fixture saves a
 * four-quadrant picture through CSnapshotWriter into a temporary folder and keeps the writer's
 * rendered image and last error. Each format is then read back with raw bytes, libjpeg or libtiff,
 * and its header and quadrant colours are compared. The remaining tests force failures with a
 * file-size limit or a blocked folder, and follow CSaveImageThread's done notices, which it posts
 * to a MessageTarget owner.
 */
#include "media/ColorConvert.h"
#include "video/SaveImageThread.h"
#include "video/Snapshot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <future>
#include <mutex>
#include <sys/resource.h>
#include <thread>

extern "C" {
#include <jpeglib.h>
#include <tiffio.h>
}

namespace {

// An unopened file reads as an empty vector, so later size checks fail instead of reading garbage.
std::vector<std::uint8_t> ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
}
// Reads a little-endian 32-bit value at offset o. The top byte is widened first so that a byte of
// 128 or more never shifts into an int's sign bit. For example, bytes 36 F9 15 00 give 0x0015F936
// = 1440054.
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t o)
{
    return b[o] | (b[o + 1] << 8) | (b[o + 2] << 16) | (std::uint32_t(b[o + 3]) << 24);
}
// Reads a little-endian 16-bit value, for example bytes 18 00 give 24.
std::uint16_t Le16(const std::vector<std::uint8_t>& b, std::size_t o)
{
    return std::uint16_t(b[o] | (b[o + 1] << 8));
}

struct Rgb {
    int r, g, b;
};
// Indexed as 2 for the bottom half plus 1 for the right half; ExpectQuadrants walks q in this same
// order.
const Rgb kQuadrant[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}; // TL, TR, BL, BR

// An RGB24 picture, rows bottom-up in blue, green, red, with four flat quadrants.
std::vector<std::uint8_t> QuadrantPicture(int w, int h)
{
    // Rows are packed at w * 3 bytes with no padding, which is the byte count SaveFrame is given.
    std::vector<std::uint8_t> p(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) { // y counts from the top
        for (int x = 0; x < w; ++x) {
            // Integer halving gives the extra row or column to the bottom and right quadrants when
            // a size is odd.
            const Rgb c = kQuadrant[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)];
            // Top row y is stored at row h - 1 - y, so with h = 576, y = 0 lands in the buffer's
            // last row.
            std::uint8_t* px = &p[((h - 1 - y) * static_cast<std::size_t>(w) + x) * 3];
            px[0] = std::uint8_t(c.b);
            px[1] = std::uint8_t(c.g);
            px[2] = std::uint8_t(c.r);
        }
    }
    return p;
}

// Checks the quadrant colours at points well inside each quadrant of an 800 x 600 picture.
template <class Pixel>
void ExpectQuadrants(Pixel pixel, int tolerance, const char* what)
{
    // These are the quarter points of 800 x 600, far from every quadrant border, so scaling blur
    // and JPEG ringing at the edges never reach them. q % 2 picks the column and q / 2 picks the
    // row.
    const int xs[2] = {200, 600}, ys[2] = {150, 450};
    for (int q = 0; q < 4; ++q) {
        const Rgb got = pixel(xs[q % 2], ys[q / 2]);
        const Rgb& want = kQuadrant[q];
        EXPECT_NEAR(got.r, want.r, tolerance) << what << " quadrant " << q;
        EXPECT_NEAR(got.g, want.g, tolerance) << what << " quadrant " << q;
        EXPECT_NEAR(got.b, want.b, tolerance) << what << " quadrant " << q;
    }
}

TEST(Snapshot, CropCaptionAndNames)
{
    // QRect takes left, top, width, height: 6 + 341 + 5 = 352 and 6 + 278 + 4 = 288. The 700-wide
    // case gets the small margins, not the 704 ones.
    EXPECT_EQ(SnapshotCropRect(352, 288), QRect(6, 6, 341, 278));   // 6 left/top, 5 right, 4 bottom
    EXPECT_EQ(SnapshotCropRect(704, 576), QRect(12, 12, 682, 556)); // 12 left/top, 10 right, 8 bottom
    EXPECT_EQ(SnapshotCropRect(700, 480), QRect(6, 6, 689, 470));
    // Both x values fit 400 + (count * height / 2) / 2 with truncation. 20 * -21 / 2 = -210,
    // halved to -105, gives 295. 1 * -21 / 2 = -10, halved to -5, gives 395.
    EXPECT_EQ(SnapshotCaptionPoint(20, -21), QPoint(295, 569));
    EXPECT_EQ(SnapshotCaptionPoint(1, -21), QPoint(395, 569)); // -10.5 rounds toward zero

    // tm_year counts from 1900 and tm_mon from 0, so this is 2015-03-05 13:05:09, the stamp the
    // time-based names print.
    std::tm t{};
    t.tm_year = 2015 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 13;
    t.tm_min = 5;
    t.tm_sec = 9;
    struct Case {
        std::string base;
        int channel;
        std::string name;
    };
    // The channel is stored plus one: two digits after a base, four after a time stamp. '/', '\\'
    // and '.' in a base become '_', so "../up" cannot climb out of the folder.
    const Case cases[] = {
        {"gate", 2, "gate_03"},
        {"", 2, "20150305130509_0003"},
        {"", 15, "20150305130509_0016"},
        {"../up", 0, "___up_01"},
        {"a/b\\c", 9, "a_b_c_10"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SnapshotFileName(c.base, c.channel, t), c.name);
    // Only 0 and 1 pick JPEG and BMP; any other value, -1 included, gives TIFF, which is why later
    // tests pass a bare 2.
    EXPECT_STREQ(SnapshotExtension(0), ".jpg");
    EXPECT_STREQ(SnapshotExtension(1), ".bmp");
    EXPECT_STREQ(SnapshotExtension(2), ".tif");
    EXPECT_STREQ(SnapshotExtension(-1), ".tif");
}

TEST(Snapshot, NameInUseByAnyPictureTheSaveWouldWrite)
{
    struct Case {
        const char* existing; // the one entry in the folder ("": none)
        const char* base;
        std::vector<int> channels;
        int format;
        bool inUse;
    };
    // Each case puts one file in Saved and asks whether this save would overwrite it. Channels 0
    // to 3 write suffixes _01 to _04, so _04 collides and _05 does not. With an empty base the
    // names carry the time, so a base-styled file never matches.
    const Case cases[] = {
        {"snap_01.jpg", "snap", {0, 1, 2, 3}, SNAPSHOT_JPEG, true},
        {"snap_04.jpg", "snap", {0, 1, 2, 3}, SNAPSHOT_JPEG, true},
        {"snap_05.jpg", "snap", {0, 1, 2, 3}, SNAPSHOT_JPEG, false}, // a channel not saved now
        {"snap_01.jpg", "snap", {0}, SNAPSHOT_BMP, false},            // another format, another file
        {"snap_01.bmp", "snap", {0}, SNAPSHOT_BMP, true},
        {"snap_01.tif", "snap", {0}, 2, true},
        {"a_b_01.jpg", "a/b", {0}, SNAPSHOT_JPEG, true},              // the name as the files carry it
        {"snap_01.jpg", "", {0}, SNAPSHOT_JPEG, false},               // named by the time
        {"", "snap", {0}, SNAPSHOT_JPEG, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.existing) + " / " + c.base);
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString() + "/Saved/";
        QDir().mkpath(QString::fromStdString(folder));
        if (*c.existing)
            std::ofstream(folder + c.existing) << "x";
        EXPECT_EQ(SnapshotNameInUse(folder, c.base, c.channels, c.format), c.inUse);
    }
    // A folder of the name is no picture to replace; saving there fails and says so.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/snap_01.jpg"));
    EXPECT_FALSE(SnapshotNameInUse(dir.path().toStdString(), "snap", {0}, SNAPSHOT_JPEG));
}

class SnapshotFiles : public ::testing::Test {
protected:
    std::string Folder() const { return dir.path().toStdString(); }
    // Saves the quadrant picture with a fixed 16-point font and a cyan caption, then copies out
    // the rendered image and error code so tests can inspect them after the writer is gone.
    bool Save(int format, const std::string& name, int w = 704, int h = 576, const std::string& caption = "")
    {
        const auto pic = QuadrantPicture(w, h);
        CSnapshotWriter writer;
        writer.SetFont(nullptr, 16, 400, "Tahoma");
        const bool ok = writer.SaveFrame(pic.data(), pic.size(), w, h, SnapshotPixels::RGB24, format, Folder(),
                                         name, caption, platform::RGB(0, 255, 255));
        image = writer.GetImage();
        lastError = writer.GetLastError();
        return ok;
    }
    QTemporaryDir dir;
    QImage image;
    int lastError = 0;
};

TEST_F(SnapshotFiles, BmpLayoutAndPixels)
{
    // Both source sizes must produce the same 800 x 600 file, so the header cannot depend on the
    // input size.
    for (auto size : {std::pair{704, 576}, std::pair{352, 288}}) {
        ASSERT_TRUE(Save(SNAPSHOT_BMP, "snap", size.first, size.second));
        const auto b = ReadFile(Folder() + "/snap.bmp");
        // 54 header bytes plus 800 * 600 * 3 pixel bytes; 2400-byte rows are a multiple of 4, so
        // there is no row padding.
        ASSERT_EQ(b.size(), SNAPSHOT_BMP_FILE_SIZE);
        EXPECT_EQ(b[0], 'B');
        EXPECT_EQ(b[1], 'M');
        // Offset 10 is where pixels start (14-byte file header plus 40-byte info header); offset
        // 34 is the pixel byte count, 1,440,000.
        EXPECT_EQ(Le32(b, 2), 1440054u);
        EXPECT_EQ(Le32(b, 6), 0u);
        EXPECT_EQ(Le32(b, 10), 54u);
        EXPECT_EQ(Le32(b, 14), 40u);
        EXPECT_EQ(Le32(b, 18), 800u);
        EXPECT_EQ(Le32(b, 22), 600u);
        // One plane at 24 bits per pixel, and compression 0 means stored uncompressed.
        EXPECT_EQ(Le16(b, 26), 1);
        EXPECT_EQ(Le16(b, 28), 24);
        EXPECT_EQ(Le32(b, 30), 0u);
        EXPECT_EQ(Le32(b, 34), 1440000u);
        // The resolution and palette count fields are all left zero.
        for (std::size_t o = 38; o < 54; ++o)
            EXPECT_EQ(b[o], 0) << o;
        ExpectQuadrants(
            [&](int x, int y) {
                // BMP rows run bottom-up in B, G, R order, so top row y sits at file row 599 - y
                // and red is the third byte. A tolerance of 0 needs flat quadrants to survive
                // scaling exactly.
                const std::size_t o = 54 + (static_cast<std::size_t>(599 - y) * 800 + x) * 3; // bottom row first
                return Rgb{b[o + 2], b[o + 1], b[o]};
            },
            0, "bmp");
    }
}

TEST_F(SnapshotFiles, CaptionIsDrawnCentredAtTheBottom)
{
    // A dark picture makes the caption colour (red 0, green 255, blue 255) stand out.
    std::vector<std::uint8_t> pic(704 * 576 * 3, 0);
    CSnapshotWriter writer;
    writer.SetFont(nullptr, 16, 400, "Tahoma");
    // The same -21 height is the one fed to SnapshotCaptionPoint above.
    EXPECT_EQ(writer.GetFontHeight(), -21);
    const std::string caption = "2015/03/05 13:05:09 ";
    ASSERT_TRUE(writer.SaveFrame(pic.data(), pic.size(), 704, 576, SnapshotPixels::RGB24, SNAPSHOT_BMP, Folder(),
                                 "cap", caption, platform::RGB(0, 255, 255)));
    const QImage& img = writer.GetImage();
    int inside = 0, outside = 0;
    // A 20-character caption at -21 maps to (295, 569), so every strongly cyan pixel must fall in
    // the box from (290, 565) to the corner; any such pixel elsewhere counts against the test.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const QRgb p = img.pixel(x, y);
            if (qGreen(p) > 128 && qBlue(p) > 128 && qRed(p) < 64)
                ++((x >= 290 && y >= 565) ? inside : outside);
        }
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
}

TEST_F(SnapshotFiles, JpegReadsBackAt800x600)
{
    ASSERT_TRUE(Save(SNAPSHOT_JPEG, "snap"));
    std::FILE* f = std::fopen((Folder() + "/snap.jpg").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    ASSERT_EQ(jpeg_read_header(&cinfo, TRUE), JPEG_HEADER_OK);
    // Requesting RGB output makes libjpeg hand back rows top first in R, G, B order, unlike the
    // BMP.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    EXPECT_EQ(cinfo.output_width, 800u);
    EXPECT_EQ(cinfo.output_height, 600u);
    EXPECT_EQ(cinfo.output_components, 3);
    std::vector<std::uint8_t> pixels(800 * 600 * 3);
    // output_scanline advances after each one-row read and serves as the row offset into the
    // buffer.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels.data() + cinfo.output_scanline * 800 * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    // Lossy compression shifts flat colours slightly, hence a tolerance of 24 against 0 for BMP
    // and TIFF.
    ExpectQuadrants(
        [&](int x, int y) {
            const std::size_t o = (static_cast<std::size_t>(y) * 800 + x) * 3; // top row first
            return Rgb{pixels[o], pixels[o + 1], pixels[o + 2]};
        },
        24, "jpeg");
}

TEST_F(SnapshotFiles, TiffTagsAndPixels)
{
    ASSERT_TRUE(Save(2, "snap"));
    const std::string path = Folder() + "/snap.tif";
    const auto raw = ReadFile(path);
    ASSERT_GE(raw.size(), 4u);
    // "MM" in the TIFF header marks big-endian byte order.
    EXPECT_EQ(raw[0], 'M'); // big-endian
    EXPECT_EQ(raw[1], 'M');
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    struct Tag {
        ttag_t tag;
        std::uint32_t value;
    };
    // TIFFGetField writes into a variable sized for the tag, so 32-bit and 16-bit tags are read
    // from separate tables. One row per strip lets TIFFReadScanline fetch any row.
    const Tag tags32[] = {{TIFFTAG_IMAGEWIDTH, 800}, {TIFFTAG_IMAGELENGTH, 600}, {TIFFTAG_ROWSPERSTRIP, 1}};
    for (const auto& t : tags32) {
        std::uint32_t v = 0;
        ASSERT_EQ(TIFFGetField(tif, t.tag, &v), 1) << t.tag;
        EXPECT_EQ(v, t.value) << t.tag;
    }
    // In TIFF terms these are PackBits compression (32773), RGB photometric (2), contiguous
    // samples (1), no resolution unit (1) and top-left orientation (1).
    const Tag tags16[] = {{TIFFTAG_BITSPERSAMPLE, 8},
                          {TIFFTAG_COMPRESSION, 32773},
                          {TIFFTAG_PHOTOMETRIC, 2},
                          {TIFFTAG_SAMPLESPERPIXEL, 3},
                          {TIFFTAG_PLANARCONFIG, 1},
                          {TIFFTAG_RESOLUTIONUNIT, 1},
                          {TIFFTAG_ORIENTATION, 1}};
    for (const auto& t : tags16) {
        std::uint16_t v = 0;
        ASSERT_EQ(TIFFGetField(tif, t.tag, &v), 1) << t.tag;
        EXPECT_EQ(v, t.value) << t.tag;
    }
    std::vector<std::uint8_t> pixels(800 * 600 * 3);
    // Sample 0 is the only one for contiguous planar data; a return of 1 means the row was read.
    for (std::uint32_t y = 0; y < 600; ++y)
        ASSERT_EQ(TIFFReadScanline(tif, pixels.data() + y * 800 * 3, y, 0), 1);
    TIFFClose(tif);
    ExpectQuadrants(
        [&](int x, int y) {
            const std::size_t o = (static_cast<std::size_t>(y) * 800 + x) * 3;
            return Rgb{pixels[o], pixels[o + 1], pixels[o + 2]};
        },
        0, "tiff");
}

TEST_F(SnapshotFiles, YuvSourceAndBadSizes)
{
    // Flat grey-green YUV picture: Y 145, U 54, V 34 is about (0, 255, 0) in BT.601.
    const int w = 352, h = 288;
    // I420 layout: a w * h luma plane, then U and V planes of a quarter each, for 152064 bytes at
    // 352 x 288.
    std::vector<std::uint8_t> yuv(w * h * 3 / 2);
    std::fill(yuv.begin(), yuv.begin() + w * h, 145);
    std::fill(yuv.begin() + w * h, yuv.begin() + w * h * 5 / 4, 54);
    std::fill(yuv.begin() + w * h * 5 / 4, yuv.end(), 34);
    CSnapshotWriter writer;
    ASSERT_TRUE(writer.SaveFrame(yuv.data(), yuv.size(), w, h, SnapshotPixels::YUV420, SNAPSHOT_BMP, Folder(),
                                 "yuv", "", 0));
    std::uint8_t bgr[3];
    // The expected colour comes from the same converter, sampled at the centre of the 800 x 600
    // output.
    ConvertYuvPixelToBGR(145, 54, 34, bgr);
    const QRgb p = writer.GetImage().pixel(400, 300);
    EXPECT_EQ(qBlue(p), bgr[0]);
    EXPECT_EQ(qGreen(p), bgr[1]);
    EXPECT_EQ(qRed(p), bgr[2]);

    // Too few bytes for the size, or a size that cannot be cropped: nothing is written.
    EXPECT_FALSE(writer.SaveFrame(yuv.data(), yuv.size() - 1, w, h, SnapshotPixels::YUV420, SNAPSHOT_BMP, Folder(),
                                  "short", "", 0));
    // 10 x 10 RGB24 needs only 300 bytes and gets far more, so the refusal comes from the crop
    // alone.
    EXPECT_FALSE(writer.SaveFrame(yuv.data(), yuv.size(), 10, 10, SnapshotPixels::RGB24, SNAPSHOT_BMP, Folder(),
                                  "tiny", "", 0));
    EXPECT_FALSE(std::ifstream(Folder() + "/short.bmp").good());
    // A folder that does not exist is not created, and the save fails.
    EXPECT_FALSE(writer.SaveFrame(yuv.data(), yuv.size(), w, h, SnapshotPixels::YUV420, SNAPSHOT_BMP,
                                  Folder() + "/missing", "x", "", 0));
}

TEST_F(SnapshotFiles, WriteErrorsLeaveNoPartialFile)
{
    // A file-size limit stands in for a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; with it
    // ignored, the write fails with EFBIG instead.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // A 2000-byte cap is far below the 1,440,054-byte BMP.
    small.rlim_cur = 2000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool jpeg = Save(SNAPSHOT_JPEG, "full");
    const bool bmp = Save(SNAPSHOT_BMP, "full");
    const bool tiff = Save(2, "full");
    // The old limit is restored before any check, so a failing expectation cannot leave the
    // process capped.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(jpeg); // and the process is still here
    EXPECT_FALSE(bmp);
    EXPECT_FALSE(tiff);
    // lastError holds the result of the TIFF save, the last call.
    EXPECT_EQ(lastError, EFBIG) << "the reason of the last failure";
    // No partly written file may remain under the final name.
    for (const char* ext : {".jpg", ".bmp", ".tif"})
        EXPECT_FALSE(std::ifstream(Folder() + "/full" + ext).good()) << ext;
}

TEST_F(SnapshotFiles, FailedSaveKeepsTheOlderPictureOfThatName)
{
    // A good BMP is saved first so the failing save below has a file to replace.
    ASSERT_TRUE(Save(SNAPSHOT_BMP, "gate"));
    const auto before = ReadFile(Folder() + "/gate.bmp");
    ASSERT_EQ(before.size(), SNAPSHOT_BMP_FILE_SIZE);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 2000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = Save(SNAPSHOT_BMP, "gate", 704, 576, "second");
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(ok);
    // The failed save must leave the earlier picture byte for byte and must not leave its ".part"
    // file behind.
    EXPECT_EQ(ReadFile(Folder() + "/gate.bmp"), before);
    EXPECT_FALSE(std::ifstream(Folder() + "/gate.bmp.part").good());
}

// Saver threads post from their own threads, so posted is guarded by m; SendMessage is not
// exercised and answers 0.
class Owner : public platform::MessageTarget {
public:
    void PostMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override
    {
        std::lock_guard<std::mutex> g(m);
        posted.push_back({msg, w, l});
    }
    platform::LRESULT SendMessage(unsigned, platform::WPARAM, platform::LPARAM) override { return 0; }
    struct Msg {
        unsigned msg;
        platform::WPARAM w;
        platform::LPARAM l;
    };
    std::mutex m;
    std::vector<Msg> posted;
};

TEST_F(SnapshotFiles, SaverThreadWritesIntoTheSavedFolder)
{
    Owner owner;
    const auto pic = QuadrantPicture(704, 576);
    CSaveImageThread::Source src;
    src.location = Folder() + "/loc";
    std::vector<std::unique_ptr<CSaveImageThread>> savers;
    savers.push_back(std::make_unique<CSaveImageThread>(&owner, 2, 704, 576, "caption", pic.data(), pic.size(),
                                                        SNAPSHOT_BMP, "door", src));
    // The first saver was built before this clock was set and is named by its base. The second
    // saver has no base, so it is named by this clock: tm_year 124 and tm_mon 11 give
    // 20241231235958, plus channel 15 + 1 as 0016.
    src.localTime = [] {
        std::tm t{};
        t.tm_year = 124;
        t.tm_mon = 11;
        t.tm_mday = 31;
        t.tm_hour = 23;
        t.tm_min = 59;
        t.tm_sec = 58;
        return t;
    };
    savers.push_back(std::make_unique<CSaveImageThread>(&owner, 15, 704, 576, "caption", pic.data(), pic.size(),
                                                        2, "", src));
    for (auto& s : savers) {
        // Polls at 1 ms steps for up to about 20 s.
        for (int i = 0; i < 20000 && !s->IsDone(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(s->IsDone());
        s->DestroyWindow();
        EXPECT_TRUE(s->Succeeded());
    }
    // Pictures land in location + "/Saved/" under the same names SnapshotFileName gives.
    EXPECT_EQ(savers[0]->GetPath(), Folder() + "/loc/Saved/door_03.bmp");
    EXPECT_EQ(ReadFile(savers[0]->GetPath()).size(), SNAPSHOT_BMP_FILE_SIZE);
    EXPECT_EQ(savers[1]->GetPath(), Folder() + "/loc/Saved/20241231235958_0016.tif");
    EXPECT_TRUE(std::ifstream(savers[1]->GetPath()).good());
    std::lock_guard<std::mutex> g(owner.m);
    ASSERT_EQ(owner.posted.size(), 2u);
    for (const auto& m : owner.posted) {
        EXPECT_EQ(m.msg, WM_SNAPSHOT_DONE);
        // LPARAM 1 reports success; the failing saver below posts 0.
        EXPECT_EQ(m.l, 1);
    }
}

TEST_F(SnapshotFiles, SaverIntoAnUnwritableSavedFolderTellsWhereAndWhy)
{
    Owner owner;
    const auto pic = QuadrantPicture(704, 576);
    CSaveImageThread::Source src;
    src.location = Folder() + "/loc";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(src.location)));
    // A regular file named Saved blocks the folder, and the saver reports ENOTDIR along with that
    // folder's path.
    std::ofstream(src.location + "/Saved") << "a file where the folder should be";
    CSaveImageThread saver(&owner, 0, 704, 576, "caption", pic.data(), pic.size(), SNAPSHOT_JPEG, "door", src);
    for (int i = 0; i < 20000 && !saver.IsDone(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(saver.IsDone());
    saver.DestroyWindow();
    EXPECT_FALSE(saver.Succeeded());
    EXPECT_EQ(saver.GetFolder(), src.location + "/Saved");
    EXPECT_EQ(saver.GetSysError(), ENOTDIR);
    std::lock_guard<std::mutex> g(owner.m);
    ASSERT_EQ(owner.posted.size(), 1u);
    EXPECT_EQ(owner.posted[0].l, 0);
}

// The owner of one saver that looks at it the moment the done notice arrives.
class WatchingOwner : public platform::MessageTarget {
public:
    // Runs on the saver's thread and records what IsDone and GetPath show at the moment the notice
    // is posted.
    void PostMessage(unsigned msg, platform::WPARAM, platform::LPARAM) override
    {
        if (msg != WM_SNAPSHOT_DONE)
            return;
        CSaveImageThread* s = saver.load();
        doneAtNotice = s && s->IsDone();
        pathAtNotice = s ? s->GetPath() : std::string();
        notices.fetch_add(1);
    }
    platform::LRESULT SendMessage(unsigned, platform::WPARAM, platform::LPARAM) override { return 0; }
    // Atomic because the test thread stores the saver pointer while the saver thread reads it.
    std::atomic<CSaveImageThread*> saver{nullptr};
    std::atomic<int> notices{0};
    bool doneAtNotice = false;
    std::string pathAtNotice;
};

TEST_F(SnapshotFiles, SaverIsDoneWhenItsNoticeArrives)
{
    WatchingOwner owner;
    const auto pic = QuadrantPicture(704, 576);
    // The saver waits in its clock until the owner knows it, so the notice
    // always finds the pointer set.
    std::promise<void> known;
    std::shared_future<void> knownFuture = known.get_future().share();
    CSaveImageThread::Source src;
    src.location = Folder() + "/loc";
    // The wait is capped at 20 s so a lost promise cannot hang the run. The file is named by the
    // base "gate", so the returned time does not affect the expected name.
    src.localTime = [knownFuture] {
        knownFuture.wait_for(std::chrono::seconds(20));
        return std::tm{};
    };
    CSaveImageThread saver(&owner, 0, 704, 576, "caption", pic.data(), pic.size(), SNAPSHOT_BMP, "gate", src);
    owner.saver.store(&saver);
    known.set_value();
    // The test waits for the notice itself rather than IsDone, since what matters is what the
    // owner sees on arrival.
    for (int i = 0; i < 20000 && owner.notices.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    saver.DestroyWindow();
    // The saver must post exactly one done notice.
    ASSERT_EQ(owner.notices.load(), 1);
    EXPECT_TRUE(owner.doneAtNotice);
    EXPECT_EQ(owner.pathAtNotice, Folder() + "/loc/Saved/gate_01.bmp");
}

} // namespace
