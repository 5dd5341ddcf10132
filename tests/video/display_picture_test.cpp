// Picture preparation of both drawing paths on tiny synthetic pictures whose
// every line carries its own index, so each moved line can be traced.
#include "video/DisplayPicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// An RGB picture (3 bytes a pixel) whose line i is filled with the byte i.
std::vector<std::uint8_t> LinePattern(int width, int height, std::size_t extra = 0)
{
    std::vector<std::uint8_t> p(std::size_t(width) * 3 * height + extra, 0xEE);
    for (int i = 0; i < height; ++i)
        std::fill_n(p.begin() + std::size_t(width) * 3 * i, width * 3, std::uint8_t(i));
    return p;
}

int LineValue(const std::vector<std::uint8_t>& p, int width, int line, int bytesPerPixel = 3)
{
    return p[std::size_t(width) * bytesPerPixel * line];
}

// Planar 4:2:0 picture: Y line i = i, U line j = 100 + j, V line j = 200 + j (mod 256).
std::vector<std::uint8_t> YuvPattern(int width, int height)
{
    const std::size_t y = std::size_t(width) * height, c = y / 4;
    std::vector<std::uint8_t> p(y + 2 * c);
    for (int i = 0; i < height; ++i)
        std::fill_n(p.begin() + std::size_t(width) * i, width, std::uint8_t(i));
    for (int j = 0; j < height / 2; ++j) {
        std::fill_n(p.begin() + y + std::size_t(width / 2) * j, width / 2, std::uint8_t(100 + j));
        std::fill_n(p.begin() + y + c + std::size_t(width / 2) * j, width / 2, std::uint8_t(200 + j));
    }
    return p;
}

} // namespace

TEST(DisplayPicture, FlipTurnsOtherHeightsBottomUp)
{
    std::vector<std::uint8_t> scratch;
    auto p = LinePattern(4, 6);
    FlipRgbPicture(p.data(), 4, 6, scratch);
    for (int j = 0; j < 6; ++j)
        EXPECT_EQ(LineValue(p, 4, j), 5 - j) << j;
}

TEST(DisplayPicture, FlipWeavesFieldsOfFieldPictures)
{
    std::vector<std::uint8_t> scratch;
    for (int h : {480, 576}) {
        auto p = LinePattern(2, h);
        FlipRgbPicture(p.data(), 2, h, scratch);
        for (int i = 0; i < h / 2; ++i) {
            // First field line i -> buffer line h-1-2i, second field line j -> h-2-2j.
            EXPECT_EQ(LineValue(p, 2, h - 1 - 2 * i), i % 256) << h << " first " << i;
            EXPECT_EQ(LineValue(p, 2, h - 2 - 2 * i), (h / 2 + i) % 256) << h << " second " << i;
        }
        // Line doubling after the flip shows the second field twice.
        DoubleFieldLines(p.data(), 2, h);
        for (int k = 0; k < h / 2; ++k) {
            EXPECT_EQ(LineValue(p, 2, 2 * k + 1), LineValue(p, 2, 2 * k)) << k;
            EXPECT_EQ(LineValue(p, 2, 2 * k), (h / 2 + (h / 2 - 1 - k)) % 256) << k;
        }
    }
}

TEST(DisplayPicture, PreparationStaysInsideThePicture)
{
    // An odd height leaves its last line alone instead of writing past it.
    auto p = LinePattern(3, 5, 9);
    DoubleFieldLines(p.data(), 3, 5);
    EXPECT_EQ(LineValue(p, 3, 1), 0);
    EXPECT_EQ(LineValue(p, 3, 3), 2);
    EXPECT_EQ(LineValue(p, 3, 4), 4);
    EXPECT_EQ(p[3 * 3 * 5], 0xEE);
    // Sizes beyond the buffer are refused untouched.
    std::vector<std::uint8_t> scratch;
    auto q = LinePattern(2, 4);
    auto before = q;
    FlipRgbPicture(q.data(), 800, 4, scratch);
    DoubleFieldLines(q.data(), 0, 4);
    FlipRgbPicture(nullptr, 2, 4, scratch);
    EXPECT_EQ(q, before);
    EXPECT_FALSE(IsDrawablePictureSize(721, 480, false));
    EXPECT_FALSE(IsDrawablePictureSize(720, 577, true));
    EXPECT_FALSE(IsDrawablePictureSize(351, 240, true));
    EXPECT_TRUE(IsDrawablePictureSize(351, 240, false));
    EXPECT_TRUE(IsDrawablePictureSize(720, 576, false));
}

TEST(DisplayPicture, YuvWeaveWithChromaLines)
{
    std::vector<std::uint8_t> scratch;
    const int w = 4, h = 480;
    const std::size_t ySize = std::size_t(w) * h, cLine = w / 2, cSize = cLine * (h / 2);
    for (bool second : {true, false}) {
        auto p = YuvPattern(w, h);
        WeaveYuvPicture(p.data(), w, h, second, scratch);
        for (int k = 0; k < h / 2; ++k) {
            EXPECT_EQ(p[std::size_t(w) * 2 * k], k % 256);
            EXPECT_EQ(p[std::size_t(w) * (2 * k + 1)], (second ? h / 2 + k : k) % 256) << k;
        }
        for (int k = 0; k < h / 4; ++k) {
            const int srcSecond = second ? h / 4 + k : k;
            EXPECT_EQ(p[ySize + cLine * 2 * k], std::uint8_t(100 + k));
            EXPECT_EQ(p[ySize + cLine * (2 * k + 1)], std::uint8_t(100 + srcSecond)) << k;
            EXPECT_EQ(p[ySize + cSize + cLine * (2 * k + 1)], std::uint8_t(200 + srcSecond)) << k;
        }
    }
    // Other heights are not touched.
    auto p = YuvPattern(4, 240);
    auto before = p;
    WeaveYuvPicture(p.data(), 4, 240, true, scratch);
    EXPECT_EQ(p, before);
}

TEST(DisplayPicture, CropTable)
{
    struct Case {
        int w, h;
        bool yuv;
        PictureCrop crop;
    };
    const Case cases[] = {
        {352, 240, true, {3, 8, 3, 4}},   {352, 240, false, {3, 8, 0, 4}},  {704, 480, true, {0, 16, 0, 8}},
        {704, 576, false, {0, 16, 0, 8}}, {720, 288, true, {0, 8, 0, 4}},   {352, 480, false, {3, 16, 0, 8}},
    };
    for (const Case& c : cases) {
        PictureCrop got = CropFor(c.w, c.h, c.yuv);
        EXPECT_EQ(got.left, c.crop.left) << c.w << "x" << c.h << " " << c.yuv;
        EXPECT_EQ(got.top, c.crop.top) << c.w << "x" << c.h;
        EXPECT_EQ(got.right, c.crop.right) << c.w << "x" << c.h << " " << c.yuv;
        EXPECT_EQ(got.bottom, c.crop.bottom) << c.w << "x" << c.h;
    }
}

TEST(DisplayPicture, FieldChoiceByPathHeightAndSetting)
{
    struct Case {
        PictureKind kind;
        int height, deinterlace;
        FieldShow want;
    };
    const Case cases[] = {
        {PictureKind::Yuv, 240, 0, FieldShow::Frame},
        {PictureKind::Rgb, 288, 1, FieldShow::Frame},
        {PictureKind::Yuv, 480, 0, FieldShow::FirstFieldDoubled},
        {PictureKind::Rgb, 576, 0, FieldShow::SecondFieldDoubled},
        {PictureKind::Yuv, 576, 1, FieldShow::Woven},
        {PictureKind::Rgb, 480, 2, FieldShow::Woven},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FieldShowFor(c.kind, c.height, c.deinterlace), c.want) << c.height << " " << c.deinterlace;
}

namespace {

QRgb Probe(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }
bool Near(QRgb got, int r, int g, int b, int tol = 24)
{
    return std::abs(qRed(got) - r) <= tol && std::abs(qGreen(got) - g) <= tol && std::abs(qBlue(got) - b) <= tol;
}

} // namespace

namespace {

struct Colour {
    int r, g, b;
};
constexpr Colour kRed{255, 0, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255}, kBlack{0, 0, 0};

// Writes `c` into lines [from, to) of a planar 4:2:0 picture (chroma lines
// from / 2 to to / 2), BT.601 limited range.
void FillYuvLines(std::vector<std::uint8_t>& p, int w, int h, int from, int to, Colour c)
{
    const int Y = (66 * c.r + 129 * c.g + 25 * c.b + 128) / 256 + 16;
    const int U = (-38 * c.r - 74 * c.g + 112 * c.b + 128) / 256 + 128;
    const int V = (112 * c.r - 94 * c.g - 18 * c.b + 128) / 256 + 128;
    const std::size_t ySize = std::size_t(w) * h, cSize = ySize / 4;
    for (int y = from; y < to; ++y)
        std::fill_n(p.begin() + std::size_t(y) * w, w, std::uint8_t(Y));
    for (int y = from / 2; y < to / 2; ++y) {
        std::fill_n(p.begin() + ySize + std::size_t(y) * (w / 2), w / 2, std::uint8_t(U));
        std::fill_n(p.begin() + ySize + cSize + std::size_t(y) * (w / 2), w / 2, std::uint8_t(V));
    }
}

// The same for a packed blue, green, red picture, top line first.
void FillRgbLines(std::vector<std::uint8_t>& p, int w, int from, int to, Colour c)
{
    for (int y = from; y < to; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* px = &p[(std::size_t(y) * w + x) * 3];
            px[0] = std::uint8_t(c.b), px[1] = std::uint8_t(c.g), px[2] = std::uint8_t(c.r);
        }
}

bool Is(QRgb got, Colour c, int tol = 40) { return Near(got, c.r, c.g, c.b, tol); }

} // namespace

TEST(DisplayPicture, YuvScalesToTileAndLeavesCropOut)
{
    // 352 x 240: three white columns at the left, eight white lines on top,
    // the rest pure red.
    const int w = 352, h = 240;
    std::vector<std::uint8_t> p(YuvPictureBytes(w, h));
    FillYuvLines(p, w, h, 0, h, kRed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x < 3 || y < 8)
                p[std::size_t(y) * w + x] = 235;
    CTileScaler scaler;
    QImage tile;
    const PictureView view = ViewOfBuffer(p.data(), w, h, PictureKind::Yuv);
    ASSERT_TRUE(scaler.Scale(view, FieldShow::Frame, 200, 134, QImage::Format_RGB32, tile));
    ASSERT_EQ(tile.size(), QSize(200, 134));
    for (auto [x, y] : {std::pair{0, 0}, {199, 0}, {100, 67}, {0, 133}, {199, 133}})
        EXPECT_TRUE(Is(Probe(tile, x, y), kRed)) << x << "," << y << " " << std::hex << Probe(tile, x, y);
    // White reaching below the crop shows at the tile's top.
    FillYuvLines(p, w, h, 0, 16, kWhite);
    ASSERT_TRUE(scaler.Scale(view, FieldShow::Frame, 200, 134, QImage::Format_RGB32, tile));
    EXPECT_GT(qGreen(tile.pixel(100, 0)), 150);
    // Nothing to draw: no picture, a size the buffers do not take, no tile.
    for (const PictureView& bad : {ViewOfBuffer(nullptr, w, h, PictureKind::Yuv),
                                   ViewOfBuffer(p.data(), 721, h, PictureKind::Yuv),
                                   ViewOfBuffer(p.data(), w, 15, PictureKind::Yuv)})
        EXPECT_FALSE(scaler.Scale(bad, FieldShow::Frame, 10, 10, QImage::Format_RGB32, tile));
    EXPECT_FALSE(scaler.Scale(view, FieldShow::Frame, 0, 10, QImage::Format_RGB32, tile));
}

TEST(DisplayPicture, RgbScalesTopDownPicture)
{
    // A 352 x 240 picture, top line first: the top half green, the bottom
    // half blue; three red columns at the left.
    const int w = 352, h = 240;
    std::vector<std::uint8_t> p(RgbPictureBytes(w, h));
    FillRgbLines(p, w, 0, h / 2, Colour{0, 255, 0});
    FillRgbLines(p, w, h / 2, h, kBlue);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 3; ++x) {
            std::uint8_t* px = &p[(std::size_t(y) * w + x) * 3];
            px[0] = 0, px[1] = 0, px[2] = 255;
        }
    CTileScaler scaler;
    QImage tile;
    ASSERT_TRUE(
        scaler.Scale(ViewOfBuffer(p.data(), w, h, PictureKind::Rgb), FieldShow::Frame, 100, 60, QImage::Format_RGB32, tile));
    EXPECT_TRUE(Near(Probe(tile, 0, 2), 0, 255, 0)) << std::hex << Probe(tile, 0, 2);
    EXPECT_TRUE(Near(Probe(tile, 99, 2), 0, 255, 0));
    EXPECT_TRUE(Near(Probe(tile, 50, 57), 0, 0, 255));
    EXPECT_TRUE(Near(Probe(tile, 99, 57), 0, 0, 255)); // no bleed from the next line's red edge
    EXPECT_FALSE(
        scaler.Scale(ViewOfBuffer(p.data(), 800, h, PictureKind::Rgb), FieldShow::Frame, 100, 60, QImage::Format_RGB32, tile));
}

TEST(DisplayPicture, FieldPicturesScaleStraightFromTheirStackedFields)
{
    // 704 x 480 pictures as the library writes them: the first field (white)
    // in the upper half, the second (black) in the lower half. (Woven 4:2:0
    // lines share their chroma line between the two fields, so the fields
    // differ in brightness only.)
    const int w = 704, h = 480;
    std::vector<std::uint8_t> yuv(YuvPictureBytes(w, h)), rgb(RgbPictureBytes(w, h));
    FillYuvLines(yuv, w, h, 0, h / 2, kWhite);
    FillYuvLines(yuv, w, h, h / 2, h, kBlack);
    FillRgbLines(rgb, w, 0, h / 2, kWhite);
    FillRgbLines(rgb, w, h / 2, h, kBlack);
    // The same picture where the library holds it, fields interleaved: the
    // first field on the odd lines (the stream says bottom field first).
    std::vector<std::uint8_t> held(yuv.size());
    const PictureView stacked = ViewOfBuffer(yuv.data(), w, h, PictureKind::Yuv);
    const std::uint8_t* heldPlanes[3] = {held.data(), held.data() + w * h, held.data() + w * h * 5 / 4};
    const int heldStrides[3] = {w, w / 2, w / 2};
    for (int p = 0; p < 3; ++p) {
        const int bytes = p == 0 ? w : w / 2, lines = p == 0 ? h : h / 2;
        for (int f = 0; f < 2; ++f)
            for (int k = 0; k < lines / 2; ++k)
                std::memcpy(const_cast<std::uint8_t*>(heldPlanes[p]) + std::size_t(2 * k + 1 - f) * bytes,
                            stacked.field[f][p] + std::size_t(k) * bytes, std::size_t(bytes));
    }
    const PictureView interleaved = ViewOfInterleaved(heldPlanes, heldStrides, w, h, 1);
    // Copied back into an output buffer it is the library's stacked picture again.
    std::vector<std::uint8_t> copied(yuv.size() + 16, 0xEE);
    CopyToBuffer(interleaved, copied.data(), copied.size());
    EXPECT_TRUE(std::equal(yuv.begin(), yuv.end(), copied.begin()));
    EXPECT_EQ(copied[yuv.size()], 0xEE);

    struct Case {
        PictureKind kind;
        FieldShow fields;
        Colour even, odd; // tile lines
        bool held = false;
    };
    const Case cases[] = {
        {PictureKind::Yuv, FieldShow::FirstFieldDoubled, kWhite, kWhite},
        {PictureKind::Yuv, FieldShow::SecondFieldDoubled, kBlack, kBlack},
        {PictureKind::Yuv, FieldShow::Woven, kWhite, kBlack},
        {PictureKind::Rgb, FieldShow::SecondFieldDoubled, kBlack, kBlack},
        {PictureKind::Rgb, FieldShow::Woven, kWhite, kBlack},
        {PictureKind::Yuv, FieldShow::FirstFieldDoubled, kWhite, kWhite, true},
        {PictureKind::Yuv, FieldShow::Woven, kWhite, kBlack, true},
    };
    for (const Case& c : cases) {
        const auto& buffer = c.kind == PictureKind::Yuv ? yuv : rgb;
        const PictureView view = c.held ? interleaved : ViewOfBuffer(buffer.data(), w, h, c.kind);
        for (int tileH : {135, 136}) { // an odd height gives the first field one line more
            SCOPED_TRACE(testing::Message() << int(c.kind) << " " << int(c.fields) << " " << c.held << " " << tileH);
            CTileScaler scaler;
            QImage tile;
            ASSERT_TRUE(scaler.Scale(view, c.fields, 203, tileH, QImage::Format_ARGB32_Premultiplied, tile));
            ASSERT_EQ(tile.format(), QImage::Format_ARGB32_Premultiplied);
            for (int y : {0, 1, 66, 67, tileH - 2, tileH - 1}) {
                const QRgb px = tile.pixel(101, y);
                EXPECT_TRUE(Is(px & 0xFFFFFF, y % 2 ? c.odd : c.even)) << y << " " << std::hex << px;
                EXPECT_EQ(qAlpha(px), 255) << y; // opaque: painting is a plain copy
            }
        }
    }
}
