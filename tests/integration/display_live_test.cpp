// Live view end to end: the recorder emulator streams its sixteen test
// patterns, the real connection reassembles them, real channel decoders
// decode them through the decoder library, and the display window shows each
// channel in its tile. Each channel's pattern has a hue of its own; every tile
// must show its own channel's hue, on both drawing paths.
#include "NetFixture.h"

#include "core/MediaAdapters.h"
#include "video/ChannelDecoder.h"
#include "support/LiveDecoderHost.h"
#include "video/DecoderHost.h"
#include "video/DecoderLibrary.h"
#include "video/DisplayDlg.h"
#include "video/DisplayHost.h"

#include <QCoreApplication>
#include <QImage>

using namespace nettest;

namespace {

// The emulator's pattern: chroma of channel ch (see the emulator's test video).
int PatternU(int ch) { return 64 + (ch * 37) % 128; }
int PatternV(int ch) { return 192 - (ch * 53) % 128; }

QRgb YuvToRgb(int y, int u, int v)
{
    const double c = 1.164 * (y - 16), d = u - 128, e = v - 128;
    auto clip = [](double x) { return int(std::clamp(x + 0.5, 0.0, 255.0)); };
    return qRgb(clip(c + 1.596 * e), clip(c - 0.392 * d - 0.813 * e), clip(c + 2.017 * d));
}

// The channel whose hue best explains this pixel at the pixel's own brightness.
int NearestChannel(QRgb px)
{
    int best = -1;
    double bestDist = 1e18;
    for (int y = 16; y <= 235; y += 3)
        for (int ch = 0; ch < 16; ++ch) {
            const QRgb m = YuvToRgb(y, PatternU(ch), PatternV(ch));
            const double dr = qRed(m) - qRed(px), dg = qGreen(m) - qGreen(px), db = qBlue(m) - qBlue(px);
            const double dist = dr * dr + dg * dg + db * db;
            if (dist < bestDist) {
                bestDist = dist;
                best = ch;
            }
        }
    return best;
}

// Votes over a grid inside the tile, clear of the title and status lines.
int TileChannel(const QImage& img, const TileRect& r, int* votesOut)
{
    int votes[16] = {};
    for (int gy = 0; gy < 6; ++gy)
        for (int gx = 0; gx < 10; ++gx) {
            const int x = r.left + 10 + gx * (r.Width() - 20) / 10;
            const int y = r.top + 28 + gy * (r.Height() - 56) / 6;
            const int ch = NearestChannel(img.pixel(x, y));
            if (ch >= 0)
                ++votes[ch];
        }
    int best = int(std::max_element(votes, votes + 16) - votes);
    *votesOut = votes[best];
    return best;
}

bool PumpUntil(auto condition, std::chrono::milliseconds cap = std::chrono::milliseconds(20000))
{
    return WaitUntil(
        [&] {
            QCoreApplication::processEvents();
            return condition();
        },
        cap);
}

// DecoderHost::GetDisplay and NetClientHost::GetDisplay differ in their
// results, so the decoders and the connection get a host each, sharing state.
struct Shared {
    DecoderLibrary library;
    CDisplayDlg* display = nullptr;
    std::unique_ptr<CDisplayNetView> netView; // the connection's view of display
    CNetClient* client = nullptr;
};

struct DecHost : LiveDecoderHost {
    explicit DecHost(Shared& s) : LiveDecoderHost(s.library, s.display, s.client) {}
};

class NetHost : public NetClientHost, public DisplayHost {
public:
    NetHost(Shared& s, DecoderHost& dec) : m_s(s), m_dec(dec) {}
    NetDisplay* GetDisplay() override { return m_s.display ? m_s.netView.get() : nullptr; }
    std::shared_ptr<MediaConsumer> CreateChannelDecoder(int channel) override
    {
        return MakeChannelDecoderConsumer(std::make_unique<CChannelDecoder>(&m_dec, channel));
    }
    bool HasAudioDevice() override { return false; }
    DisplayLinkState GetLinkState() override
    {
        DisplayLinkState st;
        st.connected = true;
        st.live = m_s.client && m_s.client->IsLive();
        return st;
    }

private:
    Shared& m_s;
    DecoderHost& m_dec;
};

void RunLive(bool yuv)
{
    Shared shared;
    ASSERT_TRUE(shared.library.Load()) << "libH264_D1.so beside the test program";
    DecHost decHost(shared);
    NetHost netHost(shared, decHost);

    auto* display = new CDisplayDlg(&netHost);
    display->Create(nullptr);
    display->InitRendering(16);
    display->SetDisplayFont(13, 700, "Arial Bold");
    display->SetDirectDrawMode(yuv);
    display->SetLayoutRects(0, 0, 815, 548, 1, platform::RGB(150, 150, 150));
    display->SelectLayout(14);
    shared.netView = std::make_unique<CDisplayNetView>(*display);
    shared.display = display;

    emu::EmulatorConfig config;
    config.port = 0;
    config.fps = 10;
    config.clipFrames = 10;
    config.audio = false;
    emu::RecorderEmulator emulator(config);
    ASSERT_TRUE(emulator.Start());
    FakeOwner owner;
    auto client = std::make_unique<CNetClient>(&owner, &netHost, TestTimeouts());
    std::snprintf(client->m_szHost, sizeof(client->m_szHost), "127.0.0.1");
    client->m_nPort = emulator.Port();
    std::snprintf(client->m_szUser, sizeof(client->m_szUser), "%s", "admin");
    std::snprintf(client->m_szPassword, sizeof(client->m_szPassword), "%s", "admin");
    shared.client = client.get();
    client->Connect();

    ASSERT_TRUE(PumpUntil([&] { return client->IsLive(); }));
    EXPECT_EQ(display->GetDisplayMode(), DISPLAY_LIVE);
    // Every channel has drawn a decoded picture.
    ASSERT_TRUE(PumpUntil([&] { return display->LayoutSnapshot().DrawnMask() == 0xFFFF; }))
        << std::hex << display->LayoutSnapshot().DrawnMask();
    PumpUntil([] { return false; }, std::chrono::milliseconds(200)); // let queued repaints land

    QImage img(display->size(), QImage::Format_RGB32);
    display->render(&img);
    const CDisplayLayout layout = display->LayoutSnapshot();
    for (int ch = 0; ch < 16; ++ch) {
        int votes = 0;
        EXPECT_EQ(TileChannel(img, layout.ChannelRect(ch), &votes), ch) << "tile of channel " << ch << " yuv " << yuv;
        EXPECT_GE(votes, 30) << ch;
    }
    int fpsSize[2];
    display->GetTileSize(fpsSize, 0);
    EXPECT_EQ(fpsSize[0], 200);

    client->DestroyWindow();
    client.reset();
    shared.client = nullptr;
    emulator.Stop();
    shared.display = nullptr;
    shared.netView.reset();
    delete display;
}

} // namespace

TEST(DisplayLive, EveryTileShowsItsChannelYuvPath)
{
    RunLive(true);
}

TEST(DisplayLive, EveryTileShowsItsChannelRgbPath)
{
    RunLive(false);
}
