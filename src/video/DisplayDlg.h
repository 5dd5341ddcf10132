#pragma once
// The video area of the main window: up to 16 camera channels in tiles.
//
// The window owns each channel's picture buffer (the decoder library writes
// into it), the picture size, the overlay texts and icon states, and the
// tile's picture: the newest decoded picture scaled to the tile's size in the
// screen's 32-bit format. For the window as a whole it owns the layout with
// its pages, the position map and the channel masks (kept in a
// CDisplayLayout).
//
// The way of a picture: a decoder thread has the library write the buffer
// (under the channel's picture lock), or on the YUV path takes the picture the
// library hands out where it decoded it; then it hands one TileUpdate, which
// scales that picture, field lines addressed by stride, into the tile's next
// picture and swaps it in under the tile lock. The display tick (at most 60 times a second, only while pictures
// arrive) repaints the tiles that changed since the last tick; painting a
// tile is a plain copy of its picture plus the overlays. Fonts are only ever
// used on the UI thread: captions are fitted as the tile is painted.
//
// The operator's handling of the tiles (DisplayInteraction.cpp): dragging a
// tile onto another swaps their channels, a double click shows one channel
// alone and the next one returns, full screen lifts the window onto a monitor
// with the floating layout bar, and Save copies the shown pictures for the
// snapshot savers.
//
// Threads: decoder threads call the DecoderDisplay operations; the receive and
// playback threads change layout, masks and modes; everything else runs on the
// UI thread. Locks: the layout lock is always the innermost and never held
// while waiting for anything; a tile lock may be held around the channel's
// picture lock (the UI thread scaling a stored picture again), never the other
// way round.
#include "platform/Dialog.h"
#include "platform/Gdi.h"
#include "platform/System.h"
#include "video/ArrivalPace.h"
#include "video/DecoderDisplay.h"
#include "video/DisplayLayout.h"
#include "video/DisplayOverlay.h"
#include "video/DisplayPicture.h"

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QTimer>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

class CSplitBarDlg;
class DisplayHost;
struct SavedPicture;
class QPainter;
class QPaintEvent;

class CDisplayDlg : public platform::Dialog, public DecoderDisplay {
    Q_OBJECT
public:
    enum { IDD = 104 };
    static constexpr unsigned TIMER_FPS = 1;
    static constexpr int kFpsPeriodMs = 2000;
    // The display tick: changed tiles are painted at most this often. A
    // picture replaced before a tick paints it is never seen: at 10 ms that
    // takes two pictures of one channel decoded less than 10 ms apart (a late
    // one caught up by the next), where at 60 a second (17 ms) a late decode
    // on a loaded machine cost a picture now and then, and a tile went
    // without a new one for three frame times. Paints follow the pictures,
    // so the shorter tick costs no more CPU.
    static constexpr int kTickMs = 10;
    // Live view: a tick's paint leaves a tile as it is (held back) only on
    // evidence that newer pictures of its channel are here or being read:
    // - its new picture is further behind its channel's newest arrival than
    //   PaintBehindLimit allows (a burst landed after the decoder chose it:
    //   it would show the past; the decoder goes on to the newest). The
    //   limit is the pictures of the channel's cadence that fit in
    //   kPaintBehindSpan, at least one (the picture before the newest is
    //   still within an interval of the present) and at most
    //   kPaintBehindMost (the count at thirty a second, a recorder's
    //   fastest): four at thirty pictures a second, one at ten and below.
    //   Pictures a network bunched (a jitter of up to about three intervals
    //   at thirty a second) stay within it and are each painted; a paint
    //   the UI thread is late with shows no picture much more than 200 ms
    //   behind, or more than one interval at a slow rate. One above the
    //   decoder's own limit for a picture it shows, so a picture shown as
    //   one more arrives is still painted.
    // - the connection is getting through a backlog (the newest record came
    //   with more of the stream waiting to be read: after a stall the
    //   recorder sends what it missed at once, and the receive thread may
    //   lose its CPU in the middle of it).
    // - the channel is in a stalled connection's burst (see kStallSilence),
    //   until the rest of the burst has come.
    // A late picture is otherwise painted at the first tick like any other:
    // a network's jitter, a channel that was off the page, is slow or turned
    // slower, a stall that ended without a burst. A tile held back
    // kPaintHoldLimit is painted all the same (a decoder that never catches
    // up).
    static constexpr std::chrono::milliseconds kPaintBehindSpan{150};
    static constexpr std::uint64_t kPaintBehindMost = 4;
    static constexpr std::chrono::milliseconds kPaintHoldLimit{500};
    // A recorder or network that stalls holds back every channel's pictures
    // and then delivers them at once: the burst's pictures are the past but
    // for its newest. A silence alone says no such thing: a channel alone on
    // its connection whose rate fell (a recorder shares its frame budget out
    // anew without a new live request) is silent for as long as one of its
    // new intervals, and a stall may end without a burst. So a silence only
    // marks its end as a possible burst's head: when the whole connection
    // was silent for kStallSilence or more, a channel's first picture after a
    // silence of its own as long (and of ArrivalPace::kGapIntervals of its
    // cadence: longer than any jitter of a network at the rates a recorder
    // sends). The head is painted like any other picture. Only when the
    // channel's next picture follows it at once (within half its cadence
    // and kGapSettle: the burst is coming) is the channel held, until the pictures the
    // silence held back at its cadence have come (the burst is here: its
    // newest is the present), or, once kGapSettle has passed since the head
    // (how long the rest of a burst takes to follow it), until a picture
    // comes at the cadence, or until none has come for kGapSettle (the burst
    // was shorter): then its newest picture is painted. A channel silent
    // while others came (off the page, video loss) never starts one, and a
    // new stream or a picture outside live view ends one.
    static constexpr std::chrono::milliseconds kStallSilence{250};
    static constexpr std::chrono::milliseconds kGapSettle{100};
    // Icon places shared by all tiles, as they start.
    static constexpr int kPtzIconOffset = 100;

    // `host` may be null (no main window: nothing connected, no audio device).
    explicit CDisplayDlg(DisplayHost* host, QWidget* parent = nullptr);
    ~CDisplayDlg() override;

    // ---- set-up (UI thread) ----
    // Starts the frame-rate timer, allocates the picture buffers and makes the
    // YUV path available; then the 16-channel page-count row.
    void InitRendering(int count);
    void SetChannelCount(int count);
    // The display font: -(points x 1.33 + 0.5) pixels high, weight, face.
    void SetDisplayFont(int points, int weight, const char* face);
    // Moves and shows the window (in its parent's client coordinates), keeps
    // border and background colour, computes the tile rectangles, repaints.
    void SetLayoutRects(int left, int top, int right, int bottom, int border, platform::COLORREF background);
    // True and the path taken when the YUV path is available; else RGB and false.
    bool SetDirectDrawMode(bool on);
    bool IsDirectDrawOn() const { return m_bDirectDrawOn; }
    // Loads the idle and video-loss pictures (ComMark.bmp, VdoLoss.bmp) from
    // `folder`; a missing file leaves that picture empty (not drawn).
    void LoadSubstitutePictures(const QString& folder);
    // Loads the icon bitmaps from the resource library.
    void LoadIcons();

    // ---- layout and channels (any thread) ----
    bool SelectLayout(int mode);
    bool ShowSingleChannel(int channel);
    bool SetActiveChannels(std::uint16_t mask, bool reset);
    void ClearDrawnMask();
    void SetShownMask(std::uint16_t mask);
    // Under all 16 tile locks: the position map back to 0..15; repaint.
    void ResetPositions();
    void GetLayout(int* mode, std::uint16_t* pageMask);
    int GetPage();
    int GetChannelAt(int position);
    int PositionOf(int channel);
    void GetActiveMask(std::uint16_t* out);
    void SetKeepPage(bool keep);
    // Under all 16 tile locks: the channels of two positions change places.
    bool SwapPositions(int a, int b);
    std::uint16_t GetShownChannelMask();
    int GetSingleViewChannel(std::uint32_t mask, int* index);
    bool IsSingleViewChannel(int channel, std::uint32_t mask);
    void SetChannelHidden(int channel, bool hidden);
    bool IsChannelHidden(int channel) const;
    // The idle picture on every tile of the page whose channel is not in `mask`.
    void ShowIdleExcept(std::uint16_t mask);
    void SetOverlayMode(int mode);
    void GetOverlayMode(int* mode) const { *mode = m_nOverlayMode; }
    // Safe from any thread: the whole window repaints soon (with erase).
    void RequestRepaintAll();
    void SetPageCounts(const PageCountRow& row);
    PageCountRow GetPageCounts();
    void SetDisplayMode(int mode) { m_nDisplayMode = ToDisplayMode(mode); }
    // -1 check off, 0 no watermark, 1 verified, 2 tampered (local playback engine).
    void SetWatermarkStatus(int channel, int status);
    int GetWatermarkStatus(int channel) const;
    std::uint32_t GetChannelTime(int channel) const;
    void GetPictureSize(int channel, int* width, int* height);
    // A copy of the layout state (tests, the snapshot code).
    CDisplayLayout LayoutSnapshot();
    // The connection is gone: the hidden flags it set no longer hold.
    void ResetChannelState();
    // A live channel that has sent no pictures for the quiet limit says so
    // over its tile ("No pictures for N s"), whatever picture it shows. Set by
    // the main window's quiet check; the text is made once for the limit.
    void SetQuietSeconds(int seconds);
    void SetChannelQuiet(int channel, bool quiet);
    bool IsChannelQuiet(int channel) const { return ValidChannel(channel) && m_tiles[channel].quiet; }

    // ---- tile state (any thread) ----
    // Display font: point size, weight and face (face may be null).
    void GetFontInfo(int* pointSize, int* weight, char* face);
    // size[0] = width, size[1] = height of the channel's tile in the current layout.
    void GetTileSize(int* size, int channel);
    int GetFps(int channel);
    void CountFrame(int channel);
    void MarkChannelDrawn(int channel);
    // The icon places shared by all tiles (the last caller wins) and the
    // channel's speaker icon state (AUDIO_ICON_NONE, _HEARD, _CARRIED).
    void SetSpeedIconPlace(int channel, int x, int top);
    void SetWatermarkIconPlace(int channel, int x, int flag);
    void SetAudioIcon(int channel, int state, int x, int top);

    // ---- UI thread only ----
    // Prepares a caption in place: the "CH%d " prefix when a local camera name
    // is set, shortened with "..." to fit the tile. caption holds captionSize bytes.
    void FitCaption(int channel, int tileWidth, char* caption, std::size_t captionSize);
    // The title and status line the channel's tile shows now, the title fitted
    // to the tile (also the caption of a snapshot).
    void GetTileTexts(int channel, QString* title, QString* status);

    // ---- the operator's handling of the tiles (DisplayInteraction.cpp; UI thread)
    static constexpr unsigned char kSplitBarAlpha = 150;
    // The monitors full screen may use: the first four the platform reports.
    void SetMonitors(const std::vector<platform::MonitorInfo>& monitors);
    std::vector<platform::MonitorInfo> GetMonitors() const { return m_monitors; }
    // Lifts the window onto monitor `index` (0 to 3; one that is not there
    // means the first) with the layout bar; nothing when already there.
    void EnterFullScreen(int index);
    // Back into the main window; nothing outside full screen.
    void ExitFullScreen();
    bool IsFullScreen() const { return m_bFullScreen; }
    CSplitBarDlg* SplitBar() const { return m_pSplitBar; }
    bool IsDragging() const { return m_drag.dragging; }
    bool IsDoubleClickReturn() const { return m_bDblClkReturn; }
    // The main window's Save: copies the picture of every shown active channel,
    // asks for a name and hands each picture to a saver. False when the Save
    // ends at the name (the operator gave up, or there is no host to ask).
    bool SaveShownChannels();
    // A copy of the channel's newest picture as a whole picture, taken under
    // the lock its decoder writes under (Save, the grid editors' frame grabs);
    // false when it has none.
    bool CopyPictureForSave(int channel, SavedPicture& out);

    // ---- DecoderDisplay: what the channel decoders call ----
    PictureKind GetPictureKind() override { return m_bDirectDrawOn ? PictureKind::Yuv : PictureKind::Rgb; }
    DisplayMode GetDisplayMode() override { return m_nDisplayMode; }
    void ClearDoubleClickReturn() override { m_bDblClkReturn = false; }
    std::mutex& PictureLock(int channel) override;
    unsigned char* GetPictureBuffer(int channel) override;
    void StartStream(int channel, int width, int height) override;
    void SetChannelTime(int channel, std::uint32_t time) override;
    std::uint64_t NoteArrival(int channel, bool backlog, bool newStream) override;
    // How long a tile's paint may be held back (kPaintHoldLimit unless
    // changed; tests set it long, or zero). UI thread.
    void SetPaintHoldLimit(std::chrono::milliseconds limit) { m_paintHoldLimit = limit; }
    // The clock arrivals and held paints are timed by (steady_clock's unless
    // a test sets its own, before any picture comes).
    using ClockFn = std::chrono::steady_clock::time_point (*)();
    void SetClock(ClockFn clock) { m_now = clock; }
    void UpdateTile(int channel, const TileUpdate& update, CDecodedFrame frame) override;
    void WaitForPaint(int channel, std::uint64_t arrival, std::chrono::milliseconds cap) override;
    std::uint64_t PaintBehindLimit(int channel) override;
    void EndStream(int channel) override;
    void SetPictureRefused(int channel, bool refused) override;
    bool IsPictureRefused(int channel) const { return ValidChannel(channel) && m_tiles[channel].pictureRefused; }

protected:
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void OnPaint(platform::Dc& dc) override;
    void OnTimer(unsigned id) override;
    void paintEvent(QPaintEvent* e) override;
    // The operator's handling (DisplayInteraction.cpp).
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;
    void OnMouseMove(unsigned flags, const QPoint& pt) override;
    void OnLButtonDown(unsigned flags, const QPoint& pt) override;
    void OnLButtonUp(unsigned flags, const QPoint& pt) override;
    void OnLButtonDblClk(unsigned flags, const QPoint& pt) override;
    void OnRButtonUp(unsigned flags, const QPoint& pt) override;
    bool OnKeyDown(unsigned vk, bool sysKey) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void OnSize(int cx, int cy) override;
    // Enter and Escape never end the window.
    void OnOK() override {}
    void OnCancel() override {}
    // A tile showed a decoded picture that came with UpdateTile (UI thread);
    // arrival: the live arrival it was decoded from (0 outside live view).
    virtual void OnTilePainted(int channel, std::uint64_t arrival)
    {
        (void)channel;
        (void)arrival;
    }

private:
    // The title's form, by the overlay mode at the picture's update.
    enum class TitleForm { CaptionAndSize, Caption, None };

    struct Tile {
        // ---- under pictureLock: the buffer the library writes, and what it holds
        std::mutex pictureLock;
        std::unique_ptr<unsigned char[]> picture;
        int streamWidth = 0, streamHeight = 0;   // announced by the stream's key picture
        PictureView view;                        // the newest picture: in the buffer or in `held`
        CDecodedFrame held;                      // a picture the library handed out
        FieldShow fields = FieldShow::Frame;
        CTileScaler scaler;                      // the decoder's
        QImage next;                             // the decoder's next tile picture
        std::atomic<std::uint64_t> generation{0}; // bumps with every picture in the buffer
        std::uint64_t viewArrival = 0;           // live view: which arrival `view` is (0: not counted)

        // ---- under lock: what painting reads
        std::mutex lock;
        QImage shown;                            // the tile picture painted
        std::uint64_t shownGeneration = ~0ull;
        int width = 360, height = 240;           // picture size (titles, snapshots)
        // Live view: which arrival `shown` is (0: not counted), the one last
        // painted, and since when a paint has been held back.
        std::uint64_t shownArrival = 0, paintedArrival = 0;
        std::optional<std::chrono::steady_clock::time_point> heldSince;
        // Told when a paint showed the tile's picture or held it back
        // (WaitForPaint waits on it, under `lock`).
        std::condition_variable painted;
        std::string caption;                     // the caption's source
        TitleForm titleForm = TitleForm::CaptionAndSize;
        std::string status;
        platform::COLORREF titleColour = platform::RGB(0, 255, 255);
        platform::COLORREF statusColour = platform::RGB(0, 255, 255);
        // Fitted on the UI thread when the source or the tile width changes.
        std::string fittedSource, fitted;
        int fittedWidth = -1;
        bool fittedValid = false;
        // The title as shown and what it was made from (UI thread): made
        // again only when one of those changes, not at every paint.
        QString title;
        TitleForm titleMadeForm = TitleForm::None;
        int titleMadeWidth = -1, titleMadeHeight = -1;
        bool titleValid = false;
        std::string statusShown;                 // the status text statusString was made from
        QString statusString;
        TileTextImage titleText, statusText;     // drawn once per text, colour and font (UI thread)

        // ---- any thread
        std::atomic<std::uint32_t> time{0};
        std::atomic<int> audioState{AUDIO_ICON_NONE};
        std::atomic<int> watermarkStatus{-1};
        std::atomic<bool> hidden{false};
        std::atomic<bool> pictureRefused{false}; // its stream's pictures are refused for their size
        std::atomic<bool> quiet{false};          // live, yet no pictures for the quiet limit
        std::atomic<int> fps{0};
        std::atomic<int> frames{0};
        // Live view: the records that reached the channel's decoder, their
        // pace and when the newest came (clock ticks); after a stall of the
        // connection, the arrival that would complete a burst after its head
        // (0: none), when the head came, and whether the burst is coming
        // (the channel is held). The feeding thread writes them.
        ArrivalPace pace;
        std::atomic<std::int64_t> lastArrivalAt{0};
        std::atomic<std::uint64_t> burstEnd{0};
        std::int64_t burstHeadAt = 0;
        std::atomic<bool> burstComing{false};
    };

    bool ValidChannel(int channel) const { return channel >= 0 && channel < kDisplayChannels; }
    // Under the picture lock: makes `frame` (or the buffer) the tile's stored
    // picture and scales it into the tile's next picture for `rect` (empty:
    // the tile is not on screen). False when the picture may not be drawn.
    bool TakePicture(Tile& t, const TileUpdate& u, CDecodedFrame frame, const TileRect& rect,
                     std::uint64_t* generation, bool* scaled);
    QImage::Format TileFormat() const { return QImage::Format(m_tileFormat.load()); }
    // Brings the shown picture of the tile up to date for a rect of w x h,
    // scaling the stored picture again when it is stale (UI thread, under the
    // tile lock). False when there is no picture to show.
    bool RefreshShown(Tile& t, int w, int h);
    // Painting of one tile (UI thread, under the channel's tile lock): the
    // stored picture again with its overlays (covering the whole tile;
    // Missing when there is none to show), or a substitute picture. mayHold:
    // the tile may be left as it is (Held, see HoldBack).
    enum class Redraw { Painted, Held, Missing };
    Redraw RedrawChannel(QPainter& p, Tile& t, int channel, const TileRect& rect, bool mayHold);
    void DrawIdleTile(QPainter& p, int channel, const TileRect& rect);
    void DrawVideoLossTile(QPainter& p, int channel, const TileRect& rect);
    void DrawHiddenTile(QPainter& p, int channel, const TileRect& rect);
    void DrawQuietNotice(QPainter& p, const Tile& t, const TileRect& rect);
    void DrawSubstitute(QPainter& p, const TileRect& rect, const QImage& picture);
    void FillTile(QPainter& p, const QRect& r);
    void DrawTileOverlays(QPainter& p, Tile& t, int channel, const TileRect& rect);
    QString TileTitle(Tile& t, int channel, int tileWidth);
    // mayHold: a paint the ticks asked for alone (see HoldBack).
    void PaintPosition(QPainter& p, const CDisplayLayout& layout, const DisplayLinkState& link, int pos,
                       bool mayHold);
    // Page computed: PTZ channel choice, then a full repaint.
    void AfterPageChange(const CDisplayLayout& layout);
    // The area of the window that no tile of the page covers (UI thread),
    // worked out again only when the page's tiles change.
    const QRegion& Gaps(const CDisplayLayout& layout);
    // The display tick: a changed tile arms it (any thread); it repaints the
    // changed tiles (UI thread).
    void MarkChanged(int channel);
    void ArmTick();
    void OnDisplayTick();
    // Whether a tick's paint leaves the tile's new picture unpainted (see
    // kPaintBehindSpan and kStallSilence): judged on the picture about to be
    // drawn, after RefreshShown (which may wait for the decoder, and meet a
    // newer picture). UI thread, under the tile lock.
    bool HoldBack(Tile& t);
    // How many pictures a live picture may be behind its channel's newest
    // arrival and still be painted (see kPaintBehindSpan). Any thread.
    static std::uint64_t BehindLimit(const Tile& t);

    DisplayHost* m_pHost;
    std::array<Tile, kDisplayChannels> m_tiles;
    std::mutex m_spareLock; // returned for a bad channel number
    CTileScaler m_uiScaler; // the UI thread's, for stored pictures

    mutable std::mutex m_layoutLock;
    CDisplayLayout m_layout;

    std::mutex m_textLock;
    int m_fontGeneration = 0; // counts the fonts made (under m_textLock)
    platform::Font m_font;
    int m_nFontHeight = -17;
    int m_nFontWeight = 700;
    std::string m_fontFace = "Arial Bold";
    std::atomic<int> m_nCharWidth{10}; // the status line's measure: points x 0.85

    std::atomic<DisplayMode> m_nDisplayMode{DISPLAY_IDLE};
    std::atomic<int> m_nOverlayMode{0};
    std::atomic<bool> m_bDirectDrawUp{false};
    std::atomic<bool> m_bDirectDrawOn{false};
    std::atomic<bool> m_bDblClkReturn{false};
    // Icon places shared by all tiles: the last caller wins.
    std::atomic<int> m_nSpeedIconX{117}, m_nSpeedIconTop{0};
    std::atomic<int> m_nAudioIconX{157}, m_nAudioIconTop{0};
    std::atomic<int> m_nWatermarkIconX{0};

    int m_nBorder = 1;
    platform::COLORREF m_background = platform::RGB(150, 150, 150);
    QImage m_idlePicture, m_lossPicture, m_hiddenPicture;
    // Substitute pictures scaled to tile sizes (UI thread): picture, size, path.
    std::map<std::tuple<qint64, int, int, bool>, QImage> m_substitutes;
    DisplayIcons m_icons;
    QString m_tamperText;
    QString m_quietText; // UI thread

    // The screen's 32-bit format, learnt from the backing store at the first paint.
    std::atomic<int> m_tileFormat{QImage::Format_RGB32};
    std::atomic<std::uint16_t> m_changedMask{0};
    std::atomic<bool> m_tickArmed{false};
    std::uint16_t m_heldMask = 0; // tiles whose paint was held back (UI thread)
    QRegion m_tickRegion;         // what the ticks asked to be painted since the last paint
    std::chrono::milliseconds m_paintHoldLimit{kPaintHoldLimit};
    ClockFn m_now = &std::chrono::steady_clock::now;
    std::atomic<bool> m_liveBacklog{false}; // the newest record's backlog flag
    // The feeding thread's: when the newest record of any channel came, and
    // when the connection last came back after kStallSilence (clock ticks).
    std::atomic<std::int64_t> m_lastArrivalAt{0}, m_resumedAt{0};
    std::atomic<bool> m_repaintAllPending{false};
    QTimer m_tick;
    std::chrono::steady_clock::time_point m_lastTick{};
    QRegion m_paintRegion;
    QRegion m_gaps;                       // see Gaps
    std::array<QRect, kDisplayChannels> m_gapsTiles{}; // the tiles m_gaps was worked out for
    QSize m_gapsSize;

    // ---- the operator's handling (DisplayInteraction.cpp; UI thread only)
    struct DragState {
        QPoint down;          // where the button went down
        bool moved = false;   // the mouse went more than 2 pixels from there
        bool dragging = false;
        int position = -1;    // the tile position picked up (-1: none)
        QImage image;         // the drag image: the tile in a frame, black see-through
        QPoint imagePos;      // its top-left in client coordinates
        QPoint hotSpot;       // the grabbed point within it
    };
    // The first position on the page whose channel is active and whose tile
    // holds the point; -1 when none.
    int ActiveTileAt(const QPoint& pt);
    void BeginDrag(int position, const QPoint& pt);
    void EndDrag(const QPoint& pt);
    QRect DragImageRect() const { return QRect(m_drag.imagePos, m_drag.image.size()); }
    // Over the painted tiles: the drag image, and the tile frames after a drop.
    void PaintInteraction(QPaintEvent* e);
    void DrawTileFrames(QPainter& p);
    QRect MonitorRect(int index) const;
    void OnSplitBarCommand(int id);

    DragState m_drag;
    bool m_bTileFramesPending = false;
    int m_nSavedLayout = 14, m_nSavedPage = 0; // the way back from a double click
    bool m_bFullScreen = false;
    QRect m_rcEmbedded;                        // the placement in the main window
    QPointer<QWidget> m_pEmbedParent;
    CSplitBarDlg* m_pSplitBar = nullptr;
    QRect m_rcSplitBar;                        // the bar's client rectangle
    std::vector<platform::MonitorInfo> m_monitors;
};
