// The display window as the operator handles it, offscreen: tiles dragged
// onto one another, the double click into single view and back, full screen
// with its layout bar, and the pictures Save hands to the savers.
#include "platform/Resources.h"
#include "platform/TestUtil.h"
#include "ui/SplitBarDlg.h"
#include "video/DisplayDlg.h"
#include "video/DisplayHost.h"

#include <QPointer>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

using namespace platform;

namespace {

// Records every call the display makes into the host and answers its queries from plain fields
// that persist between loop iterations, so each test resets the ones it reads. ShowChannel calls
// back into the display's ShowSingleChannel, so `display` must be set before any double click
// reaches it.
struct FakeHost : DisplayHost {
    CDisplayDlg* display = nullptr;
    DisplayLinkState link;
    bool ptzOpen = false;
    // ptzState starts at 2 and ResetPtzState sets it to 0, so a test can tell whether the reset
    // happened by whether it still reads 2.
    int ptzChannel = 0, ptzState = 2;
    std::vector<int> ptzSelected;
    std::vector<std::uint16_t> resent; // the shown mask at each re-send
    std::vector<int> layouts;          // SetLayout calls
    // channelButton starts at -2 so that a call passing -1 can be told apart from no call at all.
    int layoutButton = -1, channelButton = -2;
    int fullScreenLeft = 0;
    std::string name = "door";
    std::vector<SavedPicture> saved;
    std::vector<std::string> savedNames;
    std::vector<int> askedChannels; // the channels the name was asked for
    // AskSnapshotName still writes `name` to its output when this is false; only the return value
    // changes.
    bool nameGiven = true;          // false: the operator gives up at the name

    DisplayLinkState GetLinkState() override { return link; }
    bool IsPtzPanelOpen() override { return ptzOpen; }
    int GetPtzChannel() override { return ptzChannel; }
    int GetPtzState() override { return ptzState; }
    void SelectPtzChannel(int c) override
    {
        ptzChannel = c;
        ptzSelected.push_back(c);
    }
    void ResetPtzState() override { ptzState = 0; }
    void ShowChannel(int channel, bool) override { display->ShowSingleChannel(channel); }
    void SetLayout(int mode) override { layouts.push_back(mode); }
    void SetLayoutButtons(int mode) override { layoutButton = mode; }
    void SetChannelButtons(int channel) override { channelButton = channel; }
    // The mask is read at the moment of the call, so the double-click test sees what the display
    // shows when it re-sends, not afterwards.
    void ResendShownChannels() override { resent.push_back(display->GetShownChannelMask()); }
    void OnFullScreenLeft() override { ++fullScreenLeft; }
    bool AskSnapshotName(std::string* out, const std::vector<int>& channels) override
    {
        *out = name;
        askedChannels = channels;
        return nameGiven;
    }
    void StartSnapshotSaver(SavedPicture&& p, const std::string& n) override
    {
        saved.push_back(std::move(p));
        savedNames.push_back(n);
    }
};

// Counts the display's own requests to show the layout bar.
class TestDisplay : public CDisplayDlg {
public:
    using CDisplayDlg::CDisplayDlg;
    // Counts each WM_SHOW_SPLITBAR that reaches OnMessage, whether the display sent it or the test
    // did.
    int showBarRequests = 0;

protected:
    LRESULT OnMessage(unsigned msg, WPARAM w, LPARAM l) override
    {
        if (msg == WM_SHOW_SPLITBAR)
            ++showBarRequests;
        // Passed on after counting, so the bar is still shown or hidden as usual.
        return CDisplayDlg::OnMessage(msg, w, l);
    }
};

// Integer halves of the edges. For the first tile of the 16-tile layout at 815 x 548, {2, 2, 202,
// 136}, this gives (102, 69).
QPoint Centre(const TileRect& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

class DisplayInteractionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The resources are opened before the dialog exists, so they are in place before it is
        // created.
        Resources::Instance().Open(Resources::DefaultPath());
        main.resize(928, 698);
        dlg = new TestDisplay(&host, &main);
        host.display = dlg;
        dlg->Create(&main);
        dlg->InitRendering(16);
        dlg->SetMonitors(EnumMonitors());
        // The rectangle 53,72 to 868,620 gives the embedded geometry 53,72 with size 815 x 548
        // that the full-screen test asserts.
        dlg->SetLayoutRects(53, 72, 868, 620, 1, RGB(150, 150, 150));
        // All sixteen channels are active and the 16-tile layout is selected, so at the start of
        // every test position i holds channel i.
        dlg->SetActiveChannels(0xFFFF, false);
        dlg->SelectLayout(14);
    }
    void TearDown() override
    {
        // The dialog is deleted here, while `host` (which it points to) still exists. Flushing
        // deferred deletes removes objects the dialog scheduled with deleteLater before the next
        // test starts.
        delete dlg;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Read from the current snapshot, so the point follows whatever mode and page are shown at the
    // time of the call.
    QPoint CentreOf(int position) { return Centre(dlg->LayoutSnapshot().PositionRect(position)); }
    void Drag(QPoint from, QPoint to)
    {
        SendMouse(dlg, QEvent::MouseButtonPress, from);
        // The moves carry the left button as held. Stopping at the midpoint first gives the drag a
        // move before it reaches the target.
        SendMouse(dlg, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        SendMouse(dlg, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        SendMouse(dlg, QEvent::MouseButtonRelease, to);
    }
    void DoubleClick(QPoint at)
    {
        // Same order as a real double click: press, release, double-click, release.
        SendMouse(dlg, QEvent::MouseButtonPress, at);
        SendMouse(dlg, QEvent::MouseButtonRelease, at);
        SendMouse(dlg, QEvent::MouseButtonDblClick, at);
        SendMouse(dlg, QEvent::MouseButtonRelease, at);
    }
    // The layout `mode` on page `page`.
    void Show(int mode, int page)
    {
        // A different layout starts at its first page, and the current one with keep-page set
        // keeps its page. Each further press with keep-page cleared moves one page on, so `page`
        // presses reach that page.
        dlg->SelectLayout(mode);
        for (int i = 0; i < page; ++i) {
            // Cleared before every press, not only once, so that each press advances.
            dlg->SetKeepPage(false);
            dlg->SelectLayout(mode);
        }
        ASSERT_EQ(dlg->GetPage(), page);
    }

    Window main;
    FakeHost host;
    TestDisplay* dlg = nullptr;
};

} // namespace

TEST_F(DisplayInteractionTest, DraggingATileOntoAnotherSwapsThemInEveryLayout)
{
    for (int mode : {1, 2, 3, 5, 6, 7, 13, 14}) {
        // Undoes the previous mode's swap, so every mode starts with channels 0 and 1 at positions
        // 0 and 1.
        dlg->ResetPositions();
        Show(mode, 0);
        Drag(CentreOf(0), CentreOf(1));
        EXPECT_EQ(dlg->GetChannelAt(0), 1) << "mode " << mode;
        EXPECT_EQ(dlg->GetChannelAt(1), 0) << "mode " << mode;
        EXPECT_FALSE(dlg->IsDragging());
        // The map is shared: the 16-tile layout shows the swap too.
        dlg->SelectLayout(14);
        EXPECT_EQ(dlg->GetChannelAt(0), 1) << "mode " << mode;
    }
}

TEST_F(DisplayInteractionTest, TheDragImageIsOpaqueButForItsBlack)
{
    const TileRect tile = dlg->LayoutSnapshot().PositionRect(0);
    const QPoint from = CentreOf(0), to = from + QPoint(30, 30);
    SendMouse(dlg, QEvent::MouseButtonPress, from);
    SendMouse(dlg, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(dlg->IsDragging());
    // Rendered onto white, so any pixel the drag image does not cover shows as white.
    QImage shot(dlg->size(), QImage::Format_RGB32);
    shot.fill(Qt::white);
    dlg->render(&shot);
    // The image is the tile shrunk by one, moved with the mouse; its frame
    // shows in its own colour, not blended with the tiles under it.
    const QPoint origin = QPoint(tile.left + 1, tile.top + 1) + (to - from);
    // Half the height of the image, which is the tile height minus one pixel on each side.
    const int middle = (tile.Height() - 2) / 2;
    // The left edge halfway down. The top 8 bits are masked off so only the colour is compared.
    EXPECT_EQ(shot.pixel(origin + QPoint(0, middle)) & 0xFFFFFF, qRgb(150, 80, 80) & 0xFFFFFF);
    EXPECT_EQ(shot.pixel(origin + QPoint(tile.Width() / 2, 0)) & 0xFFFFFF, qRgb(150, 80, 80) & 0xFFFFFF);
    // Released so the drag ends before teardown.
    SendMouse(dlg, QEvent::MouseButtonRelease, to);
}

TEST_F(DisplayInteractionTest, ADropOutsideTheActiveTilesChangesNothing)
{
    dlg->SetActiveChannels(0xFFFF & ~(1u << 5), false); // channel 6 sends nothing
    struct Case {
        const char* what;
        QPoint from, to;
    };
    const Case cases[] = {
        {"onto an inactive tile", CentreOf(0), CentreOf(5)},
        {"out of the window", CentreOf(0), QPoint(-400, -300)},
        {"from an inactive tile", CentreOf(5), CentreOf(0)},
    };
    // The map is checked after every case, so a swap in one case would also fail every case after
    // it.
    for (const Case& c : cases) {
        Drag(c.from, c.to);
        for (int pos = 0; pos < 16; ++pos)
            EXPECT_EQ(dlg->GetChannelAt(pos), pos) << c.what;
    }
    // In the one-tile layout nothing is dragged at all.
    dlg->ShowSingleChannel(0);
    SendMouse(dlg, QEvent::MouseButtonPress, CentreOf(0));
    EXPECT_FALSE(dlg->IsDragging());
    SendMouse(dlg, QEvent::MouseButtonRelease, CentreOf(0));
}

TEST_F(DisplayInteractionTest, ATileDroppedOntoItselfBecomesThePtzChannel)
{
    struct Case {
        const char* what;
        bool live, panel;
        int position;
        std::vector<int> selected;
    };
    // Only the first case selects: it has live view, an open panel, and position 2, whose channel
    // is not the PTZ channel. Position 5 holds channel 5, which is already the PTZ channel.
    const Case cases[] = {
        {"another channel", true, true, 2, {2}},
        {"the PTZ channel already", true, true, 5, {}},
        {"no PTZ panel", true, false, 2, {}},
        {"no live view", false, true, 2, {}},
    };
    for (const Case& c : cases) {
        host.link.connected = true;
        host.link.live = c.live;
        host.ptzOpen = c.panel;
        host.ptzChannel = 5;
        host.ptzState = 2;
        host.ptzSelected.clear();
        // A click, a press and release at the same point, counts as dropping the tile onto itself.
        SendClick(dlg, CentreOf(c.position));
        EXPECT_EQ(host.ptzSelected, c.selected) << c.what;
        // The PTZ state is reset exactly when a channel was selected.
        EXPECT_EQ(host.ptzState, c.selected.empty() ? 2 : 0) << c.what;
    }
}

TEST_F(DisplayInteractionTest, DoubleClickShowsOneChannelAndTheNextOneReturns)
{
    struct Case {
        int mode, page, position;
        std::uint16_t shown; // the mask re-sent on the way back
    };
    // In mode 1, page 2 covers positions 8 to 11 (0x0F00). In mode 6, page 1 covers positions 7 to
    // 15 (0xFF80). In the 16-tile layout every position is shown (0xFFFF).
    const Case cases[] = {{14, 0, 5, 0xFFFF}, {1, 2, 9, 0x0F00}, {6, 1, 12, 0xFF80}};
    for (const Case& c : cases) {
        Show(c.mode, c.page);
        host.resent.clear();
        const int channel = dlg->GetChannelAt(c.position);
        DoubleClick(CentreOf(c.position));
        int mode = -1;
        dlg->GetLayout(&mode, nullptr);
        EXPECT_EQ(mode, 0) << c.mode;
        // In single view the page is the position that holds the channel, so the channel must sit
        // at position GetPage().
        EXPECT_EQ(dlg->GetChannelAt(dlg->GetPage()), channel) << c.mode;
        ASSERT_EQ(host.resent.size(), 1u);
        // The first re-send carries only the chosen channel's bit.
        EXPECT_EQ(host.resent[0], 1u << channel);
        EXPECT_TRUE(dlg->IsDoubleClickReturn());

        // In single view the one tile fills the window, so the centre of position 0 lies inside
        // it.
        DoubleClick(CentreOf(0));
        dlg->GetLayout(&mode, nullptr);
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(dlg->GetPage(), c.page) << c.mode;
        EXPECT_EQ(host.layoutButton, c.mode);
        // The return sets the layout buttons to the restored mode and the channel buttons to -1.
        EXPECT_EQ(host.channelButton, -1);
        ASSERT_EQ(host.resent.size(), 2u);
        EXPECT_EQ(host.resent[1], c.shown) << c.mode;
        EXPECT_FALSE(dlg->IsDoubleClickReturn());
    }
}

TEST_F(DisplayInteractionTest, FullScreenCoversTheMonitorAndEveryWayOutRestoresThePlacement)
{
    const QRect monitor = EnumMonitors().at(0).monitor.ToQRect();
    const QRect embedded = dlg->geometry();
    // 868 - 53 = 815 and 620 - 72 = 548, taken from SetUp.
    ASSERT_EQ(embedded, QRect(53, 72, 815, 548));
    struct Case {
        const char* how;
        std::function<void()> leave;
    };
    const Case cases[] = {
        {"Escape", [&] { SendKey(dlg, Qt::Key_Escape); }},
        {"Enter", [&] { SendKey(dlg, Qt::Key_Return); }},
        {"right button",
         [&] {
             SendMouse(dlg, QEvent::MouseButtonPress, QPoint(10, 10), Qt::RightButton);
             SendMouse(dlg, QEvent::MouseButtonRelease, QPoint(10, 10), Qt::RightButton);
         }},
        {"the bar's last button", [&] { dlg->SendMessage(WM_SPLITBAR_COMMAND, CSplitBarDlg::IDC_EXIT, 0); }},
        {"the connection's end", [&] { dlg->ExitFullScreen(); }},
    };
    int left = 0;
    for (const Case& c : cases) {
        // Index 7 does not exist, so the first monitor is used, and every case compares against
        // the geometry of monitor 0.
        dlg->EnterFullScreen(7); // not there: the first monitor
        ASSERT_TRUE(dlg->IsFullScreen()) << c.how;
        EXPECT_TRUE(dlg->isWindow());
        EXPECT_EQ(dlg->geometry(), monitor);
        EXPECT_EQ(dlg->LayoutSnapshot().Width(), monitor.width());
        // QPointer becomes null when the bar is destroyed, which lets the test wait for that after
        // leaving full screen.
        QPointer<CSplitBarDlg> bar = dlg->SplitBar();
        ASSERT_TRUE(bar);
        EXPECT_TRUE(bar->isWindow());
        // The bar is 350 x 44, centred at the bottom edge. QRect::bottom() is one less than top
        // plus height, hence the +1. On a 1920 x 1080 monitor at the origin the bar sits at (785,
        // 1036).
        EXPECT_EQ(bar->pos(), QPoint(monitor.left() + (monitor.width() - 350) / 2, monitor.bottom() + 1 - 44));
        dlg->EnterFullScreen(0); // already there: nothing
        // Asking again while in full screen keeps the same bar; no new one is made.
        EXPECT_EQ(dlg->SplitBar(), bar.data());

        c.leave();
        EXPECT_FALSE(dlg->IsFullScreen()) << c.how;
        EXPECT_EQ(dlg->parentWidget(), &main) << c.how;
        EXPECT_EQ(dlg->geometry(), embedded) << c.how;
        EXPECT_EQ(dlg->LayoutSnapshot().Width(), 815) << c.how;
        // Every way out notifies the host once, so the count grows by exactly one per case.
        EXPECT_EQ(host.fullScreenLeft, ++left) << c.how;
        // Pumps events, because the bar is destroyed later, not during the call that left full
        // screen.
        EXPECT_TRUE(PumpUntil([&] { return bar.isNull(); })) << c.how;
    }
    // Outside full screen the keys and the right button do nothing.
    SendKey(dlg, Qt::Key_Escape);
    SendMouse(dlg, QEvent::MouseButtonRelease, QPoint(10, 10), Qt::RightButton);
    // The count is unchanged from the loop's last value.
    EXPECT_EQ(host.fullScreenLeft, left);
}

TEST_F(DisplayInteractionTest, TheLayoutBarComesAtTheBottomStripAndPicksLayouts)
{
    dlg->EnterFullScreen(0);
    const int w = dlg->width(), h = dlg->height();
    SendMouse(dlg, QEvent::MouseMove, QPoint(w / 2, h / 3));
    // The strip spans 175 pixels on each side of the centre, so w / 2 - 176 is one pixel outside
    // it.
    SendMouse(dlg, QEvent::MouseMove, QPoint(w / 2 - 175 - 1, h - 5)); // just left of the strip
    SendMouse(dlg, QEvent::MouseMove, QPoint(w / 2, h - 45));          // just above it
    // The requests are posted, so they are delivered here before being counted.
    QCoreApplication::sendPostedEvents(dlg);
    EXPECT_EQ(dlg->showBarRequests, 0);
    SendMouse(dlg, QEvent::MouseMove, QPoint(w / 2, h - 5));
    QCoreApplication::sendPostedEvents(dlg);
    EXPECT_EQ(dlg->showBarRequests, 1);

    dlg->SplitBar()->ShowBar(false);
    // A wParam of 1 asks for the bar to be shown.
    dlg->SendMessage(WM_SHOW_SPLITBAR, 1, 0);
    EXPECT_TRUE(dlg->SplitBar()->isVisible());

    // Commands 400 to 408 map in order onto the nine selectable modes. Modes 4 and 8 to 12 are
    // skipped, as the expected list shows.
    for (int id = 400; id <= 408; ++id)
        dlg->SendMessage(WM_SPLITBAR_COMMAND, WPARAM(id), 0);
    const std::vector<int> want{0, 1, 2, 3, 5, 6, 7, 13, 14};
    EXPECT_EQ(host.layouts, want);
    // Picking a layout from the bar leaves full screen on.
    EXPECT_TRUE(dlg->IsFullScreen());
    // Left explicitly, so the bar is torn down before teardown.
    dlg->ExitFullScreen();
}

TEST_F(DisplayInteractionTest, SaveCopiesEveryShownActiveChannelAsAWholePicture)
{
    // Channel 1 in RGB, 352 x 240: the library writes top line first, with
    // its top line white; channel 2 the same; channel 9 is off the page.
    dlg->SetDirectDrawMode(false);
    auto feed = [&](int channel, std::uint32_t time) {
        const int w = 352, h = 240;
        dlg->StartStream(channel, w, h);
        {
            // The buffer is written under the channel's picture lock, the same lock the display
            // holds while it reads it.
            std::lock_guard<std::mutex> lock(dlg->PictureLock(channel));
            unsigned char* pic = dlg->GetPictureBuffer(channel);
            // The whole frame is 352 * 3 * 240 = 253440 bytes of value 40; only the first row of
            // 1056 bytes is then set to 255.
            std::memset(pic, 40, std::size_t(w) * 3 * h);
            std::memset(pic, 255, std::size_t(w) * 3); // the top line
        }
        dlg->SetChannelTime(channel, time);
        TileUpdate u;
        u.width = w;
        u.height = h;
        u.fields = FieldShow::Frame;
        // Marks the tile drawn with one whole frame.
        dlg->UpdateTile(channel, u, {});
    };
    feed(0, 1000);
    feed(1, 2000);
    feed(8, 3000);
    // 0x0103 makes channels 0, 1 and 8 active; channel 8 lies beyond the four positions of page 0.
    dlg->SetActiveChannels(0x0103, false);
    Show(1, 0); // four tiles: channels 1 to 4, of which 1 and 2 are active and drawn

    EXPECT_TRUE(dlg->SaveShownChannels());
    // The name is asked for the pictures the Save writes, so a name in use can be told.
    EXPECT_EQ(host.askedChannels, (std::vector<int>{0, 1}));
    // One saved picture for each channel that is both active and drawn on the shown page.
    ASSERT_EQ(host.saved.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const SavedPicture& p = host.saved[i];
        EXPECT_EQ(p.channel, int(i));
        // Each picture keeps its channel's time: 1000 for channel 0 and 2000 for channel 1.
        EXPECT_EQ(p.time, 1000u * (i + 1));
        EXPECT_FALSE(p.yuv);
        ASSERT_EQ(p.picture.size(), std::size_t(352) * 3 * 240);
        // Bottom-up for the savers: the white top line comes last.
        EXPECT_EQ(p.picture.front(), 40);
        EXPECT_EQ(p.picture.back(), 255);
        EXPECT_EQ(host.savedNames[i], "door");
    }
    // No name given after all: no picture goes to a saver.
    host.nameGiven = false;
    // Refusing at the name returns false and starts no saver.
    EXPECT_FALSE(dlg->SaveShownChannels());
    EXPECT_EQ(host.saved.size(), 2u);
}

TEST_F(DisplayInteractionTest, SavedYuvFieldPicturesAreWoven)
{
    // 704 x 480 planar: the library stacks the fields; line k of the first
    // field is 10 + k, of the second 100 + k. Woven, de-interlacing off.
    dlg->SetDirectDrawMode(true);
    const int w = 704, h = 480;
    dlg->StartStream(0, w, h);
    {
        std::lock_guard<std::mutex> lock(dlg->PictureLock(0));
        unsigned char* pic = dlg->GetPictureBuffer(0);
        for (int y = 0; y < h; ++y)
            std::memset(pic + std::size_t(y) * w, y < h / 2 ? 10 + y % 50 : 100 + (y - h / 2) % 50, std::size_t(w));
    }
    TileUpdate u;
    u.width = w;
    u.height = h;
    u.fields = FieldShow::Woven;
    dlg->UpdateTile(0, u, {});
    dlg->SaveShownChannels();
    ASSERT_EQ(host.saved.size(), 1u);
    const SavedPicture& p = host.saved[0];
    EXPECT_TRUE(p.yuv);
    // Luma of w * h bytes plus half as much again: 704 * 480 * 3 / 2 = 506880.
    ASSERT_EQ(p.picture.size(), std::size_t(w) * h * 3 / 2);
    for (int line : {0, 1, 2, 3})
        EXPECT_EQ(p.picture[std::size_t(line) * w], line % 2 ? 100 + line / 2 : 10 + line / 2) << line;
}
