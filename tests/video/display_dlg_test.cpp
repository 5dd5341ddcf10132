// The display window rendered offscreen: tiles fed as a decoder feeds them,
// probed pixel by pixel for pictures, substitutes and overlays.
#include "platform/Resources.h"
#include "video/DisplayDlg.h"
#include "video/DisplayHost.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace {

struct FakeHost : DisplayHost {
    DisplayLinkState link;
    bool audioDevice = false;
    int presence = 0;
    int speed = 0;
    int ptzChannel = -1, ptzState = 0;
    bool ptzOpen = false;
    std::vector<int> ptzSelected;
    std::string cameraName;
    int fpsTicks = 0;
    int nameReads = 0;
    int layoutButton = -1;

    bool HasAudioDevice() override { return audioDevice; }
    std::string GetCameraName(int) override
    {
        ++nameReads;
        return cameraName;
    }
    void SetLayoutButtons(int mode) override { layoutButton = mode; }
    void OnFpsTick() override { ++fpsTicks; }
    DisplayLinkState GetLinkState() override { return link; }
    int GetCameraPresence(int) override { return presence; }
    bool IsPtzPanelOpen() override { return ptzOpen; }
    int GetPtzState() override { return ptzState; }
    int GetPtzChannel() override { return ptzChannel; }
    void SelectPtzChannel(int c) override
    {
        ptzChannel = c;
        ptzSelected.push_back(c);
    }
    int GetSpeedState(int) override { return speed; }
};

// Opens the frame-rate tick to the test.
class TestDisplay : public CDisplayDlg {
public:
    using CDisplayDlg::CDisplayDlg;
    using CDisplayDlg::OnTimer;
    std::array<std::atomic<int>, 16> painted{}; // paints of a tile with a picture, by channel

protected:
    void OnTilePainted(int channel, std::uint64_t) override
    {
        if (channel >= 0 && channel < 16)
            ++painted[std::size_t(channel)];
    }
};

// The clock live arrivals and held paints are timed by, moved by the tests.
std::chrono::steady_clock::time_point g_testNow;
std::chrono::steady_clock::time_point TestNow() { return g_testNow; }

const QRgb kIdle = qRgb(40, 80, 200);
const QRgb kLoss = qRgb(120, 20, 20);
const QRgb kFrame = qRgb(250, 250, 0); // the 12-pixel edge of the substitute pictures

void WriteBmp(const QString& path, QRgb inside)
{
    QImage img(160, 120, QImage::Format_RGB32);
    img.fill(kFrame);
    for (int y = 12; y < 120 - 8; ++y)
        for (int x = 12; x < 160 - 12; ++x)
            img.setPixel(x, y, inside);
    ASSERT_TRUE(img.save(path, "BMP"));
}

// A 16 x 16 icon pair drawing a flat colour.
void AddIcon(unsigned maskId, unsigned imageId, QRgb colour)
{
    QImage mask(16, 16, QImage::Format_RGB32), image(16, 16, QImage::Format_RGB32);
    mask.fill(qRgb(0, 0, 0));
    image.fill(colour);
    platform::Resources::Instance().AddBitmap(maskId, mask);
    platform::Resources::Instance().AddBitmap(imageId, image);
}

bool Near(QRgb got, QRgb want, int tol = 40)
{
    return std::abs(qRed(got) - qRed(want)) <= tol && std::abs(qGreen(got) - qGreen(want)) <= tol &&
           std::abs(qBlue(got) - qBlue(want)) <= tol;
}

int Count(const QImage& img, QRect area, auto pred)
{
    int n = 0;
    area = area.intersected(img.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (pred(QRgb(img.pixel(x, y))))
                ++n;
    return n;
}

QPoint Centre(const TileRect& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

class DisplayDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        WriteBmp(dir.filePath("ComMark.bmp"), kIdle);
        WriteBmp(dir.filePath("VdoLoss.bmp"), kLoss);
        platform::Resources::Instance().AddString(IDS_TAMPER_WARNING, QStringLiteral("TAMPERED"));
        AddIcon(IDB_SPEED_FORWARD_MASK, IDB_SPEED_FORWARD, qRgb(150, 0, 220));
        AddIcon(IDB_SPEAKER_HEARD_MASK, IDB_SPEAKER_HEARD, qRgb(255, 128, 0));
        AddIcon(IDB_WATERMARK_CHECKED_MASK, IDB_WATERMARK_CHECKED, qRgb(0, 128, 255));
        AddIcon(IDB_PTZ_YES_MASK, IDB_PTZ_YES, qRgb(128, 255, 128));
    }
    void TearDown() override
    {
        if (dlg)
            delete dlg;
        platform::Resources::Instance().RemoveOverrides();
    }

    void Make(bool yuv, int width = 815, int height = 548)
    {
        dlg = new TestDisplay(&host);
        dlg->Create(nullptr);
        dlg->LoadSubstitutePictures(dir.path());
        dlg->InitRendering(16);
        dlg->SetDisplayFont(13, 700, "Arial Bold");
        ASSERT_TRUE(dlg->SetDirectDrawMode(yuv));
        dlg->SetLayoutRects(0, 0, width, height, 1, platform::RGB(150, 150, 150));
        dlg->SelectLayout(14);
    }

    // What a decoder does for one decoded picture of a flat colour: the
    // library writes YUV planes or an RGB24 picture (blue, green, red; top
    // line first) into the buffer, then the tile is updated. Pictures of 480
    // and 576 lines come as two fields one above the other, so the white top
    // lines are split between the two fields.
    void Feed(int channel, int w, int h, QRgb colour, int topWhiteLines = 0, const char* caption = "Door",
              const char* label = "Live", std::uint64_t arrival = 0)
    {
        auto white = [&](int line) {
            if (!IsFieldPicture(h))
                return line < topWhiteLines;
            const int k = line < h / 2 ? line : line - h / 2;
            return k < topWhiteLines / 2;
        };
        const bool yuv = dlg->GetPictureKind() == PictureKind::Yuv;
        {
            std::lock_guard<std::mutex> lock(dlg->PictureLock(channel));
            unsigned char* pic = dlg->GetPictureBuffer(channel);
            if (yuv) {
                const int Y = (66 * qRed(colour) + 129 * qGreen(colour) + 25 * qBlue(colour) + 128) / 256 + 16;
                const int U = (-38 * qRed(colour) - 74 * qGreen(colour) + 112 * qBlue(colour) + 128) / 256 + 128;
                const int V = (112 * qRed(colour) - 94 * qGreen(colour) - 18 * qBlue(colour) + 128) / 256 + 128;
                const std::size_t ySize = std::size_t(w) * h;
                std::memset(pic, Y, ySize);
                std::memset(pic + ySize, U, ySize / 4);
                std::memset(pic + ySize + ySize / 4, V, ySize / 4);
                for (int y = 0; y < h; ++y)
                    if (white(y))
                        std::memset(pic + std::size_t(y) * w, 235, std::size_t(w));
            } else {
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        unsigned char* px = pic + (std::size_t(y) * w + x) * 3;
                        px[0] = white(y) ? 255 : qBlue(colour);
                        px[1] = white(y) ? 255 : qGreen(colour);
                        px[2] = white(y) ? 255 : qRed(colour);
                    }
            }
        }
        TileUpdate u;
        u.width = w;
        u.height = h;
        u.fields = FieldShowFor(dlg->GetPictureKind(), h, 0);
        u.caption = caption;
        u.label = label;
        u.arrival = arrival;
        dlg->UpdateTile(channel, u, {});
    }
    void FeedKey(int channel, int w, int h) { dlg->StartStream(channel, w, h); }

    // A shown window whose live pictures are timed by the test's clock, and
    // whose paints never let go of a held picture for its age: one held
    // stays held until what held it is over.
    void MakeOnTestClock()
    {
        g_testNow = std::chrono::steady_clock::now();
        Make(true);
        dlg->SetDisplayMode(DISPLAY_LIVE);
        dlg->SetClock(&TestNow);
        dlg->SetPaintHoldLimit(std::chrono::hours(1));
        dlg->show();
    }
    // A live record of the channel reaches its decoder now.
    std::uint64_t Arrive(int channel, bool backlog = false, bool newStream = false)
    {
        return dlg->NoteArrival(channel, backlog, newStream);
    }
    // `count` live records of the channel, `step` apart from now on: the last one's number.
    std::uint64_t ArriveEvery(int channel, int count, std::chrono::milliseconds step)
    {
        std::uint64_t last = 0;
        for (int i = 0; i < count; ++i) {
            g_testNow += step;
            last = Arrive(channel);
        }
        return last;
    }
    // Feeds the channel's live picture of `arrival` and a picture of
    // `witness`, and runs the loop until the witness is painted: whether the
    // channel's picture was painted at the same tick.
    bool PaintedBeside(int channel, QRgb colour, std::uint64_t arrival, int witness)
    {
        const int before = dlg->painted[std::size_t(channel)];
        Feed(channel, 352, 240, colour, 0, "Door", "Live", arrival);
        Feed(witness, 352, 240, qRgb(0, 0, 255));
        EXPECT_TRUE(Pump(PaintedFromNow(witness)));
        return dlg->painted[std::size_t(channel)] > before;
    }

    QImage Render()
    {
        QCoreApplication::processEvents();
        QImage img(dlg->size(), QImage::Format_RGB32);
        img.fill(Qt::black);
        dlg->render(&img);
        return img;
    }
    TileRect TileOf(int channel) { return dlg->LayoutSnapshot().ChannelRect(channel); }

    // Runs the event loop until done() or the limit.
    static bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < end)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        return done();
    }
    // True once the channel's tile has painted a picture after this call.
    std::function<bool()> PaintedFromNow(int channel)
    {
        const int before = dlg->painted[std::size_t(channel)];
        return [this, channel, before] { return dlg->painted[std::size_t(channel)] > before; };
    }

    QTemporaryDir dir;
    FakeHost host;
    TestDisplay* dlg = nullptr;
};

} // namespace

TEST_F(DisplayDlgTest, IdleTilesOnGreyBackground)
{
    for (bool yuv : {true, false}) {
        Make(yuv);
        QImage img = Render();
        for (int c = 0; c < 16; ++c)
            EXPECT_EQ(img.pixel(Centre(TileOf(c))) & 0xFFFFFF, kIdle & 0xFFFFFF) << c;
        EXPECT_EQ(img.pixel(203, 50) & 0xFFFFFF, qRgb(150, 150, 150) & 0xFFFFFF); // between two tiles
        // The YUV path leaves the substitute's edge out; the RGB path stretches all of it.
        const TileRect t = TileOf(0);
        const bool edge = Near(img.pixel(t.left, t.top), kFrame, 10);
        EXPECT_EQ(edge, !yuv) << "yuv " << yuv;
        delete dlg;
        dlg = nullptr;
    }
}

TEST_F(DisplayDlgTest, BackgroundBetweenTilesFollowsTheLayoutAndTheWindowSize)
{
    // What lies between tiles is worked out once per arrangement: a new
    // layout or window size must bring the background to its new gaps.
    Make(true);
    dlg->SetKeepPage(false);
    const QPoint gapOf16(203, 50);
    EXPECT_EQ(Render().pixel(gapOf16) & 0xFFFFFF, qRgb(150, 150, 150) & 0xFFFFFF);
    dlg->SelectLayout(1); // four tiles: that point lies inside the first
    EXPECT_EQ(Render().pixel(gapOf16) & 0xFFFFFF, kIdle & 0xFFFFFF);
    dlg->SelectLayout(14);
    EXPECT_EQ(Render().pixel(gapOf16) & 0xFFFFFF, qRgb(150, 150, 150) & 0xFFFFFF);
    // A smaller window: its tiles move, and so do the gaps between them.
    dlg->SetLayoutRects(0, 0, 415, 548, 1, platform::RGB(150, 150, 150));
    const TileRect t0 = TileOf(0), t1 = TileOf(1);
    ASSERT_LT(t0.right, t1.left);
    const QPoint gap((t0.right + t1.left) / 2, Centre(t0).y());
    EXPECT_EQ(Render().pixel(gap) & 0xFFFFFF, qRgb(150, 150, 150) & 0xFFFFFF);
}

TEST_F(DisplayDlgTest, FreshPicturesInTheirTilesBothPaths)
{
    for (bool yuv : {true, false}) {
        Make(yuv);
        FeedKey(0, 352, 240);
        Feed(0, 352, 240, qRgb(255, 0, 0), 8);
        FeedKey(5, 704, 480);
        Feed(5, 704, 480, qRgb(0, 0, 255), 16);
        QImage img = Render();
        const TileRect t0 = TileOf(0), t5 = TileOf(5);
        EXPECT_TRUE(Near(img.pixel(Centre(t0)), qRgb(255, 0, 0))) << yuv;
        EXPECT_TRUE(Near(img.pixel(Centre(t5)), qRgb(0, 0, 255))) << yuv;
        EXPECT_EQ(img.pixel(Centre(TileOf(1))) & 0xFFFFFF, kIdle & 0xFFFFFF);
        // The white top lines are cropped away: the tile's top rows (below the
        // title text, at the right edge) show the picture.
        EXPECT_TRUE(Near(img.pixel(t0.right - 2, t0.top), qRgb(255, 0, 0))) << yuv;
        EXPECT_TRUE(Near(img.pixel(t5.right - 2, t5.top), qRgb(0, 0, 255))) << yuv;
        // Single view: idle until the channel's next picture, which then
        // fills the window.
        ASSERT_TRUE(dlg->ShowSingleChannel(5));
        EXPECT_EQ(host.layoutButton, 0);
        EXPECT_EQ(Render().pixel(400, 300) & 0xFFFFFF, kIdle & 0xFFFFFF);
        Feed(5, 704, 480, qRgb(0, 0, 255), 16);
        img = Render();
        EXPECT_TRUE(Near(img.pixel(400, 300), qRgb(0, 0, 255))) << yuv;
        EXPECT_TRUE(Near(img.pixel(810, 3), qRgb(0, 0, 255))) << yuv;
        delete dlg;
        dlg = nullptr;
    }
}

namespace {

// Pictures as the library hands them out: flat grey planes, each with a
// handle of its own; every give-back is noted.
std::vector<std::uintptr_t> g_givenBack;
void NoteGivenBack(H264DecFrame* f)
{
    g_givenBack.push_back(reinterpret_cast<std::uintptr_t>(f->handle));
    *f = H264DecFrame{};
}

CDecodedFrame HandedOut(std::uintptr_t id, int w = 352, int h = 240)
{
    static std::vector<unsigned char> planes(720 * 576 * 3 / 2, 128);
    H264DecFrame f{};
    f.plane[0] = planes.data();
    f.plane[1] = planes.data() + w * h;
    f.plane[2] = planes.data() + w * h * 5 / 4;
    f.stride[0] = w;
    f.stride[1] = f.stride[2] = w / 2;
    f.width = w;
    f.height = h;
    f.handle = reinterpret_cast<void*>(id);
    return CDecodedFrame(f, NoteGivenBack);
}

using Handles = std::vector<std::uintptr_t>;

} // namespace

TEST_F(DisplayDlgTest, HandedOutPicturesGoBackOnceAndNeverWhileTheirTileHoldsThem)
{
    g_givenBack.clear();
    {
        // Moving a picture hands it on without giving it back; a picture is
        // given back once, when its last holder lets it go.
        CDecodedFrame a = HandedOut(1);
        CDecodedFrame b = std::move(a);
        EXPECT_TRUE(a.IsEmpty());
        a = HandedOut(2);
        a = std::move(b); // 2 goes back, 1 moves over
        b.Reset();        // empty: nothing
        EXPECT_EQ(g_givenBack, (Handles{2}));
    }
    EXPECT_EQ(g_givenBack, (Handles{2, 1}));

    g_givenBack.clear();
    Make(true);
    TileUpdate u;
    u.width = 352;
    u.height = 240;
    FeedKey(0, 352, 240);
    dlg->UpdateTile(0, u, HandedOut(10));
    Render(); // painted from the picture the tile holds
    EXPECT_TRUE(g_givenBack.empty());
    dlg->UpdateTile(0, u, HandedOut(11));
    EXPECT_EQ(g_givenBack, (Handles{10}));
    // A picture the tile may not show goes back at once, and the stale one
    // the tile held with it.
    u.width = 704;
    u.height = 480;
    dlg->UpdateTile(0, u, HandedOut(12, 704, 480));
    EXPECT_EQ(g_givenBack, (Handles{10, 11, 12}));
    // When the stream ends the tile keeps a copy and gives the picture back.
    u.width = 352;
    u.height = 240;
    FeedKey(0, 352, 240);
    dlg->UpdateTile(0, u, HandedOut(13));
    dlg->EndStream(0);
    EXPECT_EQ(g_givenBack, (Handles{10, 11, 12, 13}));
    EXPECT_TRUE(Near(Render().pixel(Centre(TileOf(0))), qRgb(128, 128, 128)));
    delete dlg;
    dlg = nullptr;
    EXPECT_EQ(g_givenBack, (Handles{10, 11, 12, 13}));
}

TEST_F(DisplayDlgTest, PictureOfAnotherSizeThanItsPlanesIsNotDrawn)
{
    Make(true);
    FeedKey(2, 352, 240);
    Feed(2, 352, 240, qRgb(255, 0, 0));
    ASSERT_TRUE(Near(Render().pixel(Centre(TileOf(2))), qRgb(255, 0, 0)));
    // The stream now says 704 x 480 but no key picture resized the planes.
    Feed(2, 704, 480, qRgb(0, 0, 255));
    QImage img = Render();
    const QRgb got = img.pixel(Centre(TileOf(2)));
    EXPECT_FALSE(Near(got, qRgb(255, 0, 0), 60)) << "stale planes shown";
    EXPECT_FALSE(Near(got, qRgb(0, 0, 255), 60));
    // After the key picture of the new size it draws again.
    FeedKey(2, 704, 480);
    Feed(2, 704, 480, qRgb(0, 0, 255));
    EXPECT_TRUE(Near(Render().pixel(Centre(TileOf(2))), qRgb(0, 0, 255)));
}

TEST_F(DisplayDlgTest, TextsByOverlayMode)
{
    Make(true);
    FeedKey(0, 352, 240);
    Feed(0, 352, 240, qRgb(0, 0, 0)); // "Door 360x240", "Live  00"
    const TileRect t = TileOf(0);
    auto green = [](QRgb c) { return qGreen(c) > 200 && qRed(c) < 80 && qBlue(c) < 80; };
    auto cyan = [](QRgb c) { return qGreen(c) > 200 && qBlue(c) > 200 && qRed(c) < 80; };
    const QRect top(t.left + 7, t.top + 3, 150, 18), bottom(t.left + 7, t.bottom - 22, 150, 18);
    for (int mode : {0, 1, 2}) {
        dlg->SetOverlayMode(mode);
        QImage img = Render();
        EXPECT_EQ(Count(img, top, green) > 20, mode != 2) << mode;
        EXPECT_EQ(Count(img, bottom, cyan) > 20, mode == 0) << mode;
    }
}

TEST_F(DisplayDlgTest, IconsAndTheirPlaces)
{
    Make(true);
    dlg->SelectLayout(1); // tiles wide enough for every icon
    host.audioDevice = true;
    host.speed = 1;
    FeedKey(0, 352, 240);
    Feed(0, 352, 240, qRgb(0, 0, 0));
    dlg->SetAudioIcon(0, 0, 40, 0);
    dlg->SetSpeedIconPlace(0, 60, 0);
    dlg->SetWatermarkIconPlace(0, 90, 0);
    dlg->SetWatermarkStatus(0, 1);
    const TileRect t = TileOf(0);
    auto at = [&](const QImage& img, int dx) { return QRgb(img.pixel(t.left + dx + 8, t.bottom - 18 + 8)); };
    const QRgb speaker = qRgb(255, 128, 0), speed = qRgb(150, 0, 220), mark = qRgb(0, 128, 255);

    dlg->SetDisplayMode(DISPLAY_REMOTE_PLAY);
    QImage img = Render();
    EXPECT_TRUE(Near(at(img, 40), speaker, 5));
    EXPECT_TRUE(Near(at(img, 60), speed, 5));
    EXPECT_FALSE(Near(at(img, 90), mark, 5)); // watermark icons only in local playback

    dlg->SetDisplayMode(DISPLAY_LOCAL_PLAY);
    img = Render();
    EXPECT_TRUE(Near(at(img, 60), speed, 5));
    EXPECT_TRUE(Near(at(img, 90), mark, 5));

    dlg->SetOverlayMode(1); // titles only: no icon at all
    img = Render();
    EXPECT_FALSE(Near(at(img, 40), speaker, 5));
    EXPECT_FALSE(Near(at(img, 60), speed, 5));
    dlg->SetOverlayMode(0);

    // Live view: the PTZ icon on the PTZ channel, no speed icon.
    dlg->SetDisplayMode(DISPLAY_LIVE);
    host.link = DisplayLinkState{true, true, false, false, 0};
    host.ptzChannel = 0;
    host.ptzState = 2;
    img = Render();
    EXPECT_TRUE(Near(at(img, 100), qRgb(128, 255, 128), 5));
    EXPECT_FALSE(Near(at(img, 60), speed, 5));
    host.audioDevice = false;
    EXPECT_FALSE(Near(at(Render(), 40), speaker, 5));
}

TEST_F(DisplayDlgTest, NarrowTilesDropSpeedAndWatermarkIcons)
{
    // A window 760 wide gives 16 tiles 188 pixels wide and 4 tiles 376 wide.
    Make(true, 760, 548);
    FeedKey(0, 352, 240);
    Feed(0, 352, 240, qRgb(0, 0, 0));
    host.speed = 1;
    dlg->SetSpeedIconPlace(0, 60, 0);
    dlg->SetWatermarkIconPlace(0, 90, 0);
    dlg->SetWatermarkStatus(0, 0);
    AddIcon(IDB_WATERMARK_NONE_MASK, IDB_WATERMARK_NONE, qRgb(0, 128, 255));
    dlg->LoadIcons();
    dlg->SetDisplayMode(DISPLAY_LOCAL_PLAY);
    auto icons = [&] {
        const TileRect t = TileOf(0);
        QImage img = Render();
        return std::pair{Near(img.pixel(t.left + 68, t.bottom - 10), qRgb(150, 0, 220), 5),
                         Near(img.pixel(t.left + 98, t.bottom - 10), qRgb(0, 128, 255), 5)};
    };
    ASSERT_LT(TileOf(0).Width(), 191);
    EXPECT_EQ(icons(), (std::pair{false, false}));
    dlg->SetKeepPage(false);
    dlg->SelectLayout(1);
    ASSERT_GT(TileOf(0).Width(), 240);
    EXPECT_EQ(icons(), (std::pair{true, true}));
}

TEST_F(DisplayDlgTest, TamperWarningByPathAndOverlayMode)
{
    auto red = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; };
    for (bool yuv : {true, false}) {
        Make(yuv);
        FeedKey(0, 352, 240);
        Feed(0, 352, 240, qRgb(0, 0, 0));
        dlg->SetWatermarkStatus(0, 2);
        const TileRect t = TileOf(0);
        const QRect middle(t.left + 20, t.top + 40, t.Width() - 40, t.Height() - 80);
        dlg->SetDisplayMode(DISPLAY_LIVE);
        EXPECT_EQ(Count(Render(), middle, red), 0) << "only during local playback";
        dlg->SetDisplayMode(DISPLAY_LOCAL_PLAY);
        EXPECT_GT(Count(Render(), middle, red), 30) << yuv;
        dlg->SetOverlayMode(2);
        // The RGB path warns in every overlay mode, the YUV path with its overlays.
        EXPECT_EQ(Count(Render(), middle, red) > 30, !yuv) << yuv;
        dlg->SetWatermarkStatus(0, 1);
        dlg->SetOverlayMode(0);
        EXPECT_EQ(Count(Render(), middle, red), 0);
        delete dlg;
        dlg = nullptr;
    }
}

TEST_F(DisplayDlgTest, VideoLossAndHiddenPictures)
{
    Make(true);
    host.link = DisplayLinkState{true, true, false, false, 0x0003};
    host.presence = 1;
    dlg->SetActiveChannels(0x0004, false);
    dlg->SetChannelHidden(2, true);
    dlg->SetChannelHidden(3, true);
    auto green = [](QRgb c) { return qGreen(c) > 200 && qRed(c) < 80 && qBlue(c) < 80; };
    QImage img = Render();
    for (int c : {0, 1})
        EXPECT_TRUE(Near(img.pixel(Centre(TileOf(c))), kLoss, 5)) << c;
    EXPECT_EQ(img.pixel(Centre(TileOf(4))) & 0xFFFFFF, kIdle & 0xFFFFFF);
    const TileRect t0 = TileOf(0), t2 = TileOf(2);
    EXPECT_GT(Count(img, QRect(t0.left + 7, t0.top + 3, 150, 18), green), 20); // "CH1  Video Loss"
    EXPECT_EQ(Count(img, QRect(t2.left + 7, t2.top + 3, 150, 18), green), 0);  // hidden: no text
    // A hidden channel (not permitted, or covert) has a face of its own,
    // never the video-loss picture: the light padlock over its text.
    auto light = [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200; };
    for (int c : {2, 3}) {
        const TileRect t = TileOf(c);
        const QRect inner(t.left + 20, t.top + 20, t.Width() - 40, t.Height() - 30);
        EXPECT_EQ(Count(img, inner, [](QRgb p) { return Near(p, kLoss, 5); }), 0) << c;
        EXPECT_GT(Count(img, QRect(Centre(t) - QPoint(12, 25), QSize(24, 20)), light), 60) << c; // the lock
    }
    // Without the camera-presence byte there is no text.
    host.presence = 0;
    img = Render();
    EXPECT_EQ(Count(img, QRect(t0.left + 7, t0.top + 3, 150, 18), green), 0);
}

TEST_F(DisplayDlgTest, QuietChannelSaysSoOverItsPictureInLiveView)
{
    platform::Resources::Instance().AddString(IDS_TILE_NO_PICTURES, QStringLiteral("No pictures for %1 s"));
    Make(false);
    dlg->SetQuietSeconds(10);
    host.link = DisplayLinkState{true, true, false, false, 0};
    dlg->SetDisplayMode(DISPLAY_LIVE);
    dlg->SetActiveChannels(0x0003, false);
    FeedKey(0, 352, 240);
    Feed(0, 352, 240, qRgb(0, 0, 255));
    // The alert text on its dark band across the middle of the tile.
    auto alert = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 150 && qBlue(c) < 160; };
    auto band = [&](const QImage& img, int c) {
        const TileRect t = TileOf(c);
        return Count(img, QRect(t.left, Centre(t).y() - 10, t.Width(), 20), alert);
    };
    QImage img = Render();
    EXPECT_EQ(band(img, 0), 0);
    EXPECT_EQ(band(img, 1), 0);

    // Channel 1 froze on its picture; channel 2 never sent one.
    dlg->SetChannelQuiet(0, true);
    dlg->SetChannelQuiet(1, true);
    EXPECT_TRUE(dlg->IsChannelQuiet(0));
    img = Render();
    EXPECT_GT(band(img, 0), 40);
    EXPECT_GT(band(img, 1), 40);
    EXPECT_TRUE(Near(img.pixel(TileOf(0).left + 10, TileOf(0).top + 30), qRgb(0, 0, 255))); // the picture stays
    dlg->SetOverlayMode(2); // said even with the overlays off
    EXPECT_GT(band(Render(), 0), 40);

    // Pictures again: gone. Outside live view, and once the connection has
    // gone, nothing is said.
    dlg->SetChannelQuiet(0, false);
    EXPECT_EQ(band(Render(), 0), 0);
    dlg->SetDisplayMode(DISPLAY_IDLE);
    EXPECT_EQ(band(Render(), 1), 0);
    dlg->SetDisplayMode(DISPLAY_LIVE);
    dlg->ResetChannelState();
    EXPECT_FALSE(dlg->IsChannelQuiet(1));
    EXPECT_EQ(band(Render(), 1), 0);
}

TEST_F(DisplayDlgTest, PartialLastPageShowsIdleInItsEmptyPlaces)
{
    Make(false);
    dlg->SetActiveChannels(0xFFFF, false);
    for (int c : {12, 13, 14, 15, 4, 5}) {
        FeedKey(c, 352, 240);
        Feed(c, 352, 240, qRgb(255, 0, 0));
    }
    dlg->SetKeepPage(false);
    dlg->SelectLayout(2);
    dlg->SelectLayout(2);
    dlg->SelectLayout(2);
    ASSERT_EQ(dlg->GetPage(), 2);
    CDisplayLayout l = dlg->LayoutSnapshot();
    QImage img = Render();
    for (int place = 0; place < 4; ++place)
        EXPECT_TRUE(Near(img.pixel(Centre(l.PlaceRect(2, place))), qRgb(255, 0, 0))) << place;
    for (int place : {4, 5})
        EXPECT_EQ(img.pixel(Centre(l.PlaceRect(2, place))) & 0xFFFFFF, kIdle & 0xFFFFFF) << place;
}

TEST_F(DisplayDlgTest, DecoderServices)
{
    Make(true);
    int points = 0, weight = 0;
    char face[64];
    dlg->GetFontInfo(&points, &weight, face);
    EXPECT_EQ(points, 12);
    EXPECT_EQ(weight, 700);
    EXPECT_STREQ(face, "Arial Bold");

    int size[2];
    dlg->GetTileSize(size, 15);
    EXPECT_EQ(size[0], 203);
    EXPECT_EQ(size[1], 134);

    char caption[32] = "Door";
    dlg->FitCaption(0, 400, caption, sizeof caption);
    EXPECT_STREQ(caption, "Door");
    host.cameraName = "Door";
    dlg->FitCaption(0, 400, caption, sizeof caption);
    EXPECT_STREQ(caption, "CH1 Door");
    char longCaption[32] = "A very long camera name indeed";
    dlg->FitCaption(3, 200, longCaption, sizeof longCaption);
    EXPECT_EQ(std::string(longCaption).substr(0, 4), "CH4 ");
    EXPECT_EQ(std::string(longCaption).substr(std::strlen(longCaption) - 3), "...");

    // Frame rate: 25 pictures in the period show as 13.
    for (int i = 0; i < 25; ++i)
        dlg->CountFrame(7);
    dlg->OnTimer(CDisplayDlg::TIMER_FPS);
    EXPECT_EQ(dlg->GetFps(7), 13);
    EXPECT_EQ(host.fpsTicks, 1);
    dlg->OnTimer(CDisplayDlg::TIMER_FPS);
    EXPECT_EQ(dlg->GetFps(7), 0);

    // Bad channel numbers are harmless.
    EXPECT_EQ(dlg->GetPictureBuffer(16), nullptr);
    TileUpdate u;
    dlg->UpdateTile(-1, u, {});
    dlg->UpdateTile(99, u, {});
    dlg->StartStream(16, 352, 240);
    QString title;
    dlg->GetTileTexts(16, &title, nullptr);
    // A caption longer than a tile keeps is cut and marked.
    FeedKey(1, 352, 240);
    Feed(1, 352, 240, qRgb(0, 0, 0), 0, std::string(600, 'x').c_str(), std::string(600, 'y').c_str());
    dlg->GetTileTexts(1, &title, nullptr);
    EXPECT_TRUE(title.contains(QStringLiteral("... 360x240"))) << title.toStdString();
    EXPECT_LT(title.size(), 40);
}

TEST_F(DisplayDlgTest, TitleAndStatusByOverlayModeFrameRateAndTheirIconPlaces)
{
    Make(true);
    dlg->SelectLayout(1); // tiles wide enough for the whole title
    host.audioDevice = true;
    for (int i = 0; i < 25; ++i)
        dlg->CountFrame(0);
    dlg->OnTimer(CDisplayDlg::TIMER_FPS); // 13 frames a second
    struct Case { int overlay; const char* title; };
    for (Case c : {Case{0, "Door 720x480"}, Case{1, "Door"}, Case{2, ""}}) {
        SCOPED_TRACE(c.overlay);
        dlg->SetOverlayMode(c.overlay);
        FeedKey(0, 704, 480);
        Feed(0, 704, 480, qRgb(0, 0, 0));
        QString title, status;
        dlg->GetTileTexts(0, &title, &status);
        EXPECT_EQ(title.toStdString(), c.title);
        EXPECT_EQ(status.toStdString(), "Live  13");
    }
    // 8 characters of the status line at 10 pixels each: the speaker icon
    // 40 pixels behind them.
    dlg->SetOverlayMode(0);
    TileUpdate u;
    u.width = 704;
    u.height = 480;
    u.label = "Live";
    u.audioIcon = AUDIO_ICON_HEARD;
    dlg->UpdateTile(0, u, {});
    const TileRect t = TileOf(0);
    EXPECT_TRUE(Near(Render().pixel(t.left + 120 + 8, t.bottom - 18 + 8), qRgb(255, 128, 0), 5));
}

TEST_F(DisplayDlgTest, CaptionFittedOnlyWhenItsSourceOrTheTileChanges)
{
    Make(true);
    FeedKey(0, 352, 240);
    Feed(0, 352, 240, qRgb(0, 0, 0));
    Render();
    Feed(0, 352, 240, qRgb(0, 0, 0));
    Render();
    EXPECT_EQ(host.nameReads, 1); // one fitting: the local name decides the "CH1 " prefix
    dlg->SetKeepPage(false);
    dlg->SelectLayout(1); // a wider tile
    Render();
    EXPECT_EQ(host.nameReads, 2);
    Feed(0, 352, 240, qRgb(0, 0, 0), 0, "Gate");
    Render();
    EXPECT_EQ(host.nameReads, 3);
}

TEST_F(DisplayDlgTest, SelectLayoutChoosesPtzChannelDuringLiveView)
{
    Make(true);
    host.link = DisplayLinkState{true, true, false, false, 0x0001};
    host.ptzOpen = true;
    host.ptzChannel = 9;
    dlg->SetActiveChannels(0xFFFF, false);
    dlg->SetKeepPage(false);
    dlg->SelectLayout(1); // positions 0..3, channel 1 lost: the first shown without loss
    ASSERT_FALSE(host.ptzSelected.empty());
    EXPECT_EQ(host.ptzSelected.back(), 1);
    ASSERT_TRUE(dlg->ShowSingleChannel(6));
    EXPECT_EQ(host.ptzSelected.back(), 6);
    EXPECT_EQ(dlg->GetSingleViewChannel(0xFFFF, nullptr), 6);
}

TEST_F(DisplayDlgTest, DecoderThreadDrawsAndTheWindowRepaints)
{
    Make(true);
    FeedKey(9, 352, 240);
    std::thread decoder([&] {
        for (int i = 0; i < 20; ++i)
            Feed(9, 352, 240, qRgb(0, 255, 0));
    });
    decoder.join();
    EXPECT_TRUE(Near(Render().pixel(Centre(TileOf(9))), qRgb(0, 255, 0)));
    // Rearranging under all tile locks while a decoder keeps drawing.
    std::atomic<bool> stop{false};
    std::thread busy([&] {
        while (!stop)
            Feed(9, 352, 240, qRgb(0, 255, 0));
    });
    for (int i = 0; i < 50; ++i) {
        dlg->ResetPositions();
        dlg->SetActiveChannels(0, true);
        Render();
    }
    stop = true;
    busy.join();
}

TEST_F(DisplayDlgTest, TicksPaintEachPictureAlsoAfterAQuietSpell)
{
    Make(true);
    dlg->show();
    FeedKey(3, 352, 240);
    // Pictures one after the other, then after a spell with nothing to show:
    // every one reaches the screen, whatever state the tick was left in.
    for (int round = 0; round < 4; ++round) {
        for (int k = 0; k < 3; ++k) {
            const int before = dlg->painted[3];
            std::thread([&] { Feed(3, 352, 240, qRgb(0, 255, 0)); }).join();
            EXPECT_TRUE(Pump([&] { return dlg->painted[3] > before; })) << round << " " << k;
        }
        Pump([] { return false; }, std::chrono::milliseconds(100)); // quiet
    }
    EXPECT_TRUE(Near(Render().pixel(Centre(TileOf(3))), qRgb(0, 255, 0)));
}

TEST_F(DisplayDlgTest, PictureABurstLeftBehindIsNotPaintedTheNewestIs)
{
    Make(true);
    dlg->show();
    dlg->SetPaintHoldLimit(std::chrono::hours(1));
    FeedKey(3, 352, 240);
    FeedKey(4, 352, 240);
    const QPoint centre = Centre(TileOf(3));
    // Live view keeping up: painted.
    std::function<bool()> done = PaintedFromNow(3);
    Feed(3, 352, 240, qRgb(0, 255, 0), 0, "Door", "Live", Arrive(3));
    ASSERT_TRUE(Pump(done));
    Pump([] { return false; }, std::chrono::milliseconds(100)); // the window's first paints are over

    // The decoder chose the next picture while nothing waited behind it;
    // then a stalled second's pictures arrive before the tick. Channel 4's
    // picture, updated with it, shows when the tick has been.
    const int paints = dlg->painted[3];
    Feed(3, 352, 240, qRgb(255, 0, 0), 0, "Door", "Live", Arrive(3));
    std::uint64_t newest = 0;
    for (int i = 0; i < 30; ++i)
        newest = Arrive(3);
    done = PaintedFromNow(4);
    Feed(4, 352, 240, qRgb(0, 0, 255));
    ASSERT_TRUE(Pump(done));
    EXPECT_EQ(dlg->painted[3], paints);

    // The decoder reaches the newest: painted (once the burst has settled).
    // A picture within the limit behind (more arrived meanwhile) is painted too.
    Feed(3, 352, 240, qRgb(0, 0, 255), 0, "Door", "Live", newest);
    ASSERT_TRUE(Pump([&] { return dlg->painted[3] > paints; }));
    for (std::uint64_t i = 0; i < CDisplayDlg::kPaintBehindMost; ++i)
        Arrive(3);
    done = PaintedFromNow(3);
    Feed(3, 352, 240, qRgb(255, 255, 255), 0, "Door", "Live", newest);
    ASSERT_TRUE(Pump(done));

    // A decoder that never catches up is painted all the same once the hold
    // has lasted its limit; playback's pictures (not counted) are never held.
    dlg->SetPaintHoldLimit(std::chrono::milliseconds(0));
    done = PaintedFromNow(3);
    Feed(3, 352, 240, qRgb(255, 0, 0), 0, "Door", "Live", 1);
    ASSERT_TRUE(Pump(done));
    dlg->SetPaintHoldLimit(std::chrono::hours(1));
    for (int i = 0; i < 30; ++i)
        Arrive(3);
    done = PaintedFromNow(3);
    Feed(3, 352, 240, qRgb(0, 255, 0), 0, "Door", "Playback");
    ASSERT_TRUE(Pump(done));
    EXPECT_TRUE(Near(Render().pixel(centre), qRgb(0, 255, 0)));
}

TEST_F(DisplayDlgTest, APictureIsHeldBackOnlyWhileNewerPicturesOfItsChannelAreHereOrBeingRead)
{
    using namespace std::chrono_literals;
    MakeOnTestClock();
    FeedKey(3, 352, 240);
    FeedKey(4, 352, 240);
    const QPoint centre = Centre(TileOf(3));
    // Whether channel 3's picture is painted at the tick that paints channel 4's.
    auto painted = [&](QRgb colour, std::uint64_t arrival) { return PaintedBeside(3, colour, arrival, 4); };

    // Thirty a second: each painted as it comes.
    std::uint64_t newest = 0;
    for (int i = 0; i < 20; ++i) {
        g_testNow += 33ms;
        newest = Arrive(3);
        ASSERT_TRUE(painted(i % 2 ? qRgb(0, 255, 0) : qRgb(255, 0, 0), newest)) << i;
    }
    // Three a network bunched, all here when the first is decoded: each is
    // painted at its own tick.
    g_testNow += 100ms;
    const std::uint64_t first = Arrive(3);
    Arrive(3);
    newest = Arrive(3);
    for (std::uint64_t a = first; a <= newest; ++a)
        EXPECT_TRUE(painted(a % 2 ? qRgb(0, 255, 0) : qRgb(255, 0, 0), a)) << a;

    // A burst landed after the decoder chose its picture (what a second's
    // stall of the channel held back): more newer ones than fit in 150 ms of
    // the stream. Left as it is; the decoder's newest is painted at once (the
    // connection went on meanwhile: channel 5).
    ArriveEvery(5, 30, 33ms);
    const std::uint64_t head = Arrive(3);
    newest = ArriveEvery(3, 29, 1ms);
    EXPECT_FALSE(painted(qRgb(255, 0, 255), head));
    EXPECT_TRUE(painted(qRgb(0, 255, 255), newest));
    EXPECT_TRUE(Near(Render().pixel(centre), qRgb(0, 255, 255)));

    // A late picture with nothing newer here, whose channel was silent while
    // the connection went on (off the page, say): painted at once.
    ArriveEvery(5, 30, 33ms);
    EXPECT_TRUE(painted(qRgb(255, 0, 0), Arrive(3)));
    g_testNow += 33ms;
    EXPECT_TRUE(painted(qRgb(0, 255, 0), Arrive(3)));

    // The whole connection silent for a second, then a picture: perhaps the
    // head of a stall's burst, but nothing says so yet, and it is painted.
    // Then the burst comes: the channel waits until the thirty pictures such
    // a silence holds back have come, and then shows the newest at once;
    // pictures of the burst that are not its newest are not painted.
    g_testNow += 1s;
    const std::uint64_t burstHead = Arrive(3);
    EXPECT_TRUE(painted(qRgb(255, 0, 255), burstHead));
    newest = ArriveEvery(3, 20, 1ms);
    EXPECT_FALSE(painted(qRgb(255, 0, 0), newest));
    newest = ArriveEvery(3, 9, 1ms);
    EXPECT_FALSE(painted(qRgb(255, 0, 0), newest - 5));
    EXPECT_TRUE(painted(qRgb(0, 255, 255), newest));
    g_testNow += 33ms;
    EXPECT_TRUE(painted(qRgb(0, 255, 0), Arrive(3)));
    // A second's silence of the whole connection that held nothing back:
    // each picture is painted as it comes.
    g_testNow += 1s;
    EXPECT_TRUE(painted(qRgb(255, 0, 255), Arrive(3)));
    for (auto t = 0ms; t < 2 * CDisplayDlg::kGapSettle; t += 33ms) {
        g_testNow += 33ms;
        EXPECT_TRUE(painted(t.count() % 2 ? qRgb(0, 255, 0) : qRgb(255, 0, 0), Arrive(3))) << t.count();
    }
    // A burst that stops short of what the silence held back: once no more
    // of it has come for the settling time, its newest is painted.
    g_testNow += 1s;
    EXPECT_TRUE(painted(qRgb(255, 0, 255), Arrive(3)));
    newest = ArriveEvery(3, 5, 1ms);
    EXPECT_FALSE(painted(qRgb(0, 255, 255), newest));
    g_testNow += CDisplayDlg::kGapSettle;
    EXPECT_TRUE(painted(qRgb(0, 255, 255), newest));
    g_testNow += 33ms;
    EXPECT_TRUE(painted(qRgb(0, 255, 0), Arrive(3)));

    // The newest record came with more of the stream waiting to be read:
    // every live tile waits until one comes without.
    for (int i = 0; i < 5; ++i) {
        g_testNow += 33ms;
        newest = Arrive(3, i == 4);
    }
    EXPECT_FALSE(painted(qRgb(0, 255, 255), newest));
    g_testNow += 33ms;
    newest = Arrive(3);
    Feed(3, 352, 240, qRgb(255, 255, 0), 0, "Door", "Live", newest);
    ASSERT_TRUE(Pump(PaintedFromNow(3)));
    EXPECT_TRUE(Near(Render().pixel(centre), qRgb(255, 255, 0)));
}

TEST_F(DisplayDlgTest, PicturesAtEachChannelsOwnRateArePaintedAtTheFirstTick)
{
    using namespace std::chrono_literals;
    const int witness = 15; // painted at every tick that paints the others

    // Streams as a recorder's frame budget gives them and as they change:
    // steady, at another rate after a while or after a silence, through a
    // network that delays each picture (the order kept); where a channel
    // changes, the connection's other channels go on (channel 14 at five a
    // second). Every picture is painted at the tick after it is decoded;
    // pictures that came together are decoded one after the other, each
    // painted at a tick of its own.
    struct Phase {
        int fps;
        int pictures;
        int jitterMs = 0;             // each picture up to this late
        int lateEvery = 0;            // every n-th picture two intervals late (it comes with the next two)
        std::chrono::milliseconds quietBefore{0};
        bool newStream = false;       // its first picture starts a new stream
        bool playback = false;        // counted as it arrives, shown uncounted
    };
    struct Case {
        const char* name;
        std::vector<std::vector<Phase>> channels;
        bool alone = false; // no other channel goes on beside a channel that changes
    };
    const Case cases[] = {
        {"2, 5, 10, 30", {{{2, 40}}, {{5, 40}}, {{10, 40}}, {{30, 40}}}},
        {"10, jitter 40", {{{10, 40, 40}}}},
        {"30:15:7:2", {{{30, 40}}, {{15, 40}}, {{7, 40}}, {{2, 40}}}},
        {"30:7, jitter 40", {{{30, 40, 40}}, {{7, 40, 40}}}},
        {"30, jitter 70", {{{30, 150, 70}}}},
        {"30, jitter 100", {{{30, 150, 100}}}},
        // (A stream that turned faster is judged by its new rate from its
        // ninth picture on: bunched pictures come after that.)
        {"2 -> 30", {{{2, 20}, {30, 60, 0, 10}}}},
        {"7 -> 30", {{{7, 20}, {30, 60, 0, 10}}}},
        {"30 -> 2", {{{30, 60}, {2, 20}}}},
        {"30 after 10 s of silence", {{{30, 60}, {30, 60, 0, 5, 10s}}}},
        {"30 after 30 s of silence", {{{30, 60}, {30, 60, 0, 5, 30s}}}},
        {"live after a paused playback", {{{30, 60, 0, 0, 0ms, false, true}, {1, 3, 0, 0, 0ms, false, true},
                                          {30, 60, 0, 5, 5s, true}}}},
        // Alone on the connection, a channel's own silence is all there is:
        // a stream that turned slower, a stall that ended without a burst,
        // video loss that ended, live after a playback's steps.
        {"30 -> 2, alone", {{{30, 60}, {2, 12}}}, true},
        {"30 -> 3, alone", {{{30, 60}, {3, 12}}}, true},
        {"15 -> 2, alone", {{{15, 40}, {2, 12}}}, true},
        {"7 -> 2, alone", {{{7, 30}, {2, 12}}}, true},
        {"30, a 1-s stall without a burst, alone", {{{30, 60}, {30, 60, 0, 0, 1s}}}, true},
        {"7, video loss of 5 s ends, alone", {{{7, 30}, {7, 30, 0, 0, 5s}}}, true},
        {"live at 2 after 3 steps, alone", {{{2, 10}, {1, 3, 0, 0, 1s, true, true}, {2, 10, 0, 0, 1s, true}}}, true},
        {"live at 30 after 5 steps, alone",
         {{{30, 60}, {1, 5, 0, 0, 1s, true, true}, {30, 60, 0, 0, 1s, true}}},
         true},
    };
    for (const Case& c : cases) {
        // Each case on a window of its own (a held picture would never be painted).
        delete std::exchange(dlg, nullptr);
        MakeOnTestClock();
        FeedKey(witness, 352, 240);
        Feed(witness, 352, 240, qRgb(0, 0, 255));
        ASSERT_TRUE(Pump(PaintedFromNow(witness)));
        Pump([] { return false; }, 100ms); // the window's first paints are over
        ASSERT_LT(int(c.channels.size()), 14);
        struct Event {
            std::chrono::microseconds at;
            int channel;
            bool newStream, playback;
        };
        std::vector<Event> events;
        std::minstd_rand random(7);
        std::vector<std::vector<Phase>> channels = c.channels;
        if (channels.front().size() > 1 && !c.alone) {
            int seconds = 0;
            for (const Phase& p : channels.front())
                seconds += int(p.quietBefore.count() / 1000) + p.pictures / p.fps + 1;
            channels.push_back({{5, 5 * seconds}});
        }
        for (std::size_t k = 0; k < channels.size(); ++k) {
            const int channel = k < c.channels.size() ? int(k) : 14;
            FeedKey(channel, 352, 240);
            std::chrono::microseconds start{0}, last{0};
            for (const Phase& p : channels[k]) {
                start = last + p.quietBefore;
                const std::int64_t interval = 1000000 / p.fps;
                for (int i = 1; i <= p.pictures; ++i) {
                    std::chrono::microseconds due{start.count() + i * interval};
                    if (p.lateEvery != 0 && i % p.lateEvery == 0)
                        due += std::chrono::microseconds(2 * interval);
                    due += std::chrono::microseconds(std::uniform_int_distribution<int>(0, p.jitterMs * 1000)(random));
                    last = std::max(last, due);
                    events.push_back({last, channel, p.newStream && i == 1, p.playback});
                }
            }
        }
        std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.at < b.at; });
        const auto start = g_testNow;
        int shown = 0;
        for (std::size_t i = 0; i < events.size();) {
            // What came at the same time reaches the decoders together.
            std::size_t end = i;
            std::vector<std::uint64_t> arrivals;
            g_testNow = start + events[i].at;
            for (; end < events.size() && events[end].at == events[i].at; ++end)
                arrivals.push_back(Arrive(events[end].channel, false, events[end].newStream));
            for (std::size_t k = i; k < end; ++k) {
                const Event& e = events[k];
                ASSERT_TRUE(PaintedBeside(e.channel, (shown++ % 2) ? qRgb(0, 255, 0) : qRgb(255, 0, 0),
                                          e.playback ? 0 : arrivals[k - i], witness))
                    << c.name << ": channel " << e.channel << " at " << e.at.count() / 1000 << " ms, "
                    << end - i << " together";
            }
            i = end;
        }
    }
}

TEST_F(DisplayDlgTest, AChannelPagedAwayAndBackIsPaintedAtItsRateFromItsFirstPicture)
{
    using namespace std::chrono_literals;
    MakeOnTestClock();
    for (int c : {0, 3, 4})
        FeedKey(c, 352, 240);
    const int witness = 4;
    // Thirty a second on channel 3, the third and fourth of every five
    // pictures late (they come with the fifth): each is painted.
    auto stream = [&](int pictures) {
        int late = 0;
        for (int i = 1; i <= pictures; ++i) {
            g_testNow += 33ms;
            if (i % 5 == 3 || i % 5 == 4) {
                ++late;
                continue;
            }
            std::vector<std::uint64_t> arrivals;
            for (; late >= 0; --late)
                arrivals.push_back(Arrive(3));
            late = 0;
            for (std::uint64_t a : arrivals)
                ASSERT_TRUE(PaintedBeside(3, a % 2 ? qRgb(0, 255, 0) : qRgb(255, 0, 0), a, witness)) << i;
        }
    };
    for (int i = 0; i < 20; ++i) {
        g_testNow += 33ms;
        ASSERT_TRUE(PaintedBeside(3, i % 2 ? qRgb(0, 255, 0) : qRgb(255, 0, 0), Arrive(3), witness)) << i;
    }
    stream(60);
    for (auto away : {12s, 40s}) {
        SCOPED_TRACE(testing::Message() << away.count() << " s away");
        // One tile: channel 0's. Channel 3 is off the page and the recorder
        // sends it nothing; then the sixteen tiles again.
        dlg->SelectLayout(0);
        for (auto t = 0ms; t < away; t += 33ms) {
            g_testNow += 33ms;
            Arrive(0);
        }
        dlg->SelectLayout(14);
        Pump([] { return false; }, 50ms);
        stream(60);
    }
}

TEST_F(DisplayDlgTest, AStalledSlowStreamPaintsItsNewestAndNoPictureOfItShowsThePast)
{
    using namespace std::chrono_literals;
    MakeOnTestClock();
    FeedKey(3, 352, 240);
    FeedKey(4, 352, 240);
    const QPoint centre = Centre(TileOf(3));
    auto painted = [&](QRgb colour, std::uint64_t arrival) { return PaintedBeside(3, colour, arrival, 4); };
    // Seven a second.
    std::uint64_t newest = 0;
    for (int i = 0; i < 20; ++i) {
        g_testNow += 143ms;
        newest = Arrive(3);
        ASSERT_TRUE(painted(qRgb(0, 255, 0), newest)) << i;
    }
    // A picture one behind the newest is still painted; two behind is a
    // third of a second in the past at this rate.
    g_testNow += 143ms;
    newest = Arrive(3);
    EXPECT_TRUE(painted(qRgb(0, 255, 0), newest - 1));
    newest = ArriveEvery(3, 2, 143ms);
    EXPECT_FALSE(painted(qRgb(255, 0, 0), newest - 2));
    EXPECT_TRUE(painted(qRgb(0, 255, 0), newest));

    // A second's stall of the connection, then the seven pictures it held
    // back at once: the burst's head is painted as it comes alone, a picture
    // from the middle of the burst is left as it is, the newest is painted at
    // once, and so is every picture of the stream that follows.
    g_testNow += 1s;
    newest = Arrive(3);
    EXPECT_TRUE(painted(qRgb(255, 0, 0), newest));
    newest = ArriveEvery(3, 6, 1ms);
    EXPECT_FALSE(painted(qRgb(255, 0, 0), newest - 3));
    EXPECT_TRUE(painted(qRgb(255, 0, 255), newest));
    EXPECT_TRUE(Near(Render().pixel(centre), qRgb(255, 0, 255)));
    for (int i = 0; i < 10; ++i) {
        g_testNow += 143ms;
        newest = Arrive(3);
        EXPECT_TRUE(painted(qRgb(0, 255, i % 2 ? 0 : 255), newest)) << i;
    }
}

TEST_F(DisplayDlgTest, ASlowStreamsLatePictureAfterASilenceIsNoBurst)
{
    using namespace std::chrono_literals;
    MakeOnTestClock();
    FeedKey(3, 352, 240);
    FeedKey(4, 352, 240);
    auto painted = [&](QRgb colour, std::uint64_t arrival) { return PaintedBeside(3, colour, arrival, 4); };
    // Two a second, alone on the connection; three seconds of silence; then
    // a picture and, a network's jitter later, the next (200 ms: within half
    // the interval, yet far slower than a burst delivers). Each is painted
    // as it comes.
    for (int i = 0; i < 12; ++i) {
        g_testNow += 500ms;
        ASSERT_TRUE(painted(i % 2 ? qRgb(0, 255, 0) : qRgb(255, 0, 0), Arrive(3))) << i;
    }
    g_testNow += 3s;
    EXPECT_TRUE(painted(qRgb(255, 0, 255), Arrive(3)));
    g_testNow += 200ms;
    EXPECT_TRUE(painted(qRgb(0, 255, 255), Arrive(3)));
    g_testNow += 500ms;
    EXPECT_TRUE(painted(qRgb(0, 255, 0), Arrive(3)));
}

TEST_F(DisplayDlgTest, APictureCloseBehindAnUnpaintedOneWaitsForItsPaintSoBothAreSeen)
{
    using namespace std::chrono_literals;
    MakeOnTestClock();
    FeedKey(3, 352, 240);
    Pump([] { return false; }, 100ms); // the window's first paints are over
    // Thirty a second, and two pictures a millisecond apart (the network held
    // the first back): decoded one after the other, the second waits until
    // the tick has painted the first.
    std::uint64_t first = 0, second = 0;
    first = ArriveEvery(3, 12, 33ms);
    g_testNow += 1ms;
    second = Arrive(3);
    const int before = dlg->painted[3];
    std::atomic<int> paintedAtWaitEnd{-1};
    std::atomic<bool> done{false};
    std::thread decoder([&] {
        Feed(3, 352, 240, qRgb(255, 0, 0), 0, "Door", "Live", first);
        dlg->WaitForPaint(3, second, std::chrono::seconds(10));
        paintedAtWaitEnd = dlg->painted[3].load();
        Feed(3, 352, 240, qRgb(0, 255, 0), 0, "Door", "Live", second);
        done = true;
    });
    ASSERT_TRUE(Pump([&] { return done && dlg->painted[3] >= before + 2; }));
    decoder.join();
    EXPECT_EQ(paintedAtWaitEnd, before + 1);
    EXPECT_TRUE(Near(Render().pixel(Centre(TileOf(3))), qRgb(0, 255, 0)));

    // No wait where no paint is coming: a tile off the page, a picture held
    // back (a burst landed behind it), or one already painted.
    const auto waited = [&](int channel, std::uint64_t arrival) {
        const auto t0 = std::chrono::steady_clock::now();
        dlg->WaitForPaint(channel, arrival, std::chrono::seconds(10));
        return std::chrono::steady_clock::now() - t0 >= std::chrono::seconds(10);
    };
    EXPECT_FALSE(waited(3, second + 1)); // painted already
    dlg->SelectLayout(0);                // one tile: channel 0's
    FeedKey(5, 352, 240);
    const std::uint64_t offPage = Arrive(5);
    Feed(5, 352, 240, qRgb(255, 0, 0), 0, "Door", "Live", offPage);
    EXPECT_FALSE(waited(5, Arrive(5)));
    dlg->SelectLayout(14);
    Pump([] { return false; }, 100ms);
    std::uint64_t stale = Arrive(3);
    for (int i = 0; i < 30; ++i)
        Arrive(3);
    Feed(3, 352, 240, qRgb(255, 0, 255), 0, "Door", "Live", stale);
    Pump([] { return false; }, 100ms); // the tick holds it back
    EXPECT_FALSE(waited(3, stale + 1));
}
