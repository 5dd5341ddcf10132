#pragma once
// The video area of the main window: up to 16 camera channels in tiles.
//
// The window owns each channel's picture buffer (the decoder writes into it),
// the picture size, the overlay texts and icon states, a tile lock, and the
// tile's YV12 planes or RGB picture; and, for the window as a whole, the
// layout with its pages, the position map and the channel masks (kept in a
// CDisplayLayout).
//
// Threads: decoder threads fill a channel's picture and call DrawChannel under
// the channel's tile lock; DrawChannel prepares the tile-sized image there and
// asks for a repaint, which the UI thread performs (painting only happens in
// OnPaint). The receive and playback threads change layout, masks and modes;
// those live behind a small lock of their own that is always taken after a
// tile lock, never before one, and never held while waiting for anything.
#include "platform/Dialog.h"
#include "platform/Gdi.h"
#include "video/DecoderDisplay.h"
#include "video/DisplayLayout.h"
#include "video/DisplayOverlay.h"
#include "video/DisplayPicture.h"

#include <QImage>
#include <QRect>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class DisplayHost;
class QPainter;
class QPaintEvent;

class CDisplayDlg : public platform::Dialog, public DecoderDisplay {
    Q_OBJECT
public:
    enum { IDD = 104 };
    static constexpr unsigned TIMER_FPS = 1;
    static constexpr int kFpsPeriodMs = 2000;
    // Picture kinds: YV12 planes (the YUV path) or RGB24 pictures.
    static constexpr int kPictureKindYuv = 512;
    static constexpr int kPictureKindRgb = 256;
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
    bool IsFullScreen() const { return false; }
    std::uint16_t GetShownChannelMask();
    int GetSingleViewChannel(std::uint32_t mask, int* index);
    bool IsSingleViewChannel(int channel, std::uint32_t mask);
    void SetChannelHidden(int channel, bool hidden);
    bool IsChannelHidden(int channel) const;
    // The idle picture on every tile of the page whose channel is not in `mask`.
    void ShowIdleExcept(std::uint16_t mask);
    void SetOverlayMode(int mode);
    // Safe from any thread: the whole window repaints soon (with erase).
    void RequestRepaintAll();
    void SetPageCounts(const PageCountRow& row);
    PageCountRow GetPageCounts();
    void SetDisplayMode(int mode) { m_nDisplayMode = mode; }
    // -1 check off, 0 no watermark, 1 verified, 2 tampered (local playback engine).
    void SetWatermarkStatus(int channel, int status);
    int GetWatermarkStatus(int channel) const;
    std::uint32_t GetChannelTime(int channel) const;
    void GetPictureSize(int channel, int* width, int* height);
    int GetPictureKind() const { return m_nPictureKind; }
    // A copy of the layout state (tests, the snapshot code).
    CDisplayLayout LayoutSnapshot();
    // The connection is gone: the hidden flags it set no longer hold.
    void ResetChannelState();

    // ---- DecoderDisplay: what the channel decoders call ----
    std::mutex& TileLock(int channel) override;
    unsigned char* GetPictureBuffer(int channel) override;
    void ClearPictureBuffer(int channel) override;
    void SetPictureSize(int channel, int width, int height) override;
    void SetChannelTime(int channel, std::uint32_t time) override;
    bool IsDirectDrawOn() override { return m_bDirectDrawOn; }
    void EnsureChannelSurface(int channel, int width, int height) override;
    void FlipRgbPicture(int channel, int width, int height) override;
    void DoubleFieldLines(int channel, int width, int height, int rgb, int method) override;
    void GetFontInfo(int* pointSize, int* weight, char* face) override;
    void GetTileSize(int* size, int channel) override;
    void FitCaption(int channel, int tileWidth, char* caption, std::size_t captionSize) override;
    void GetOverlayMode(int* mode) override { *mode = m_nOverlayMode; }
    int GetFps(int channel) override;
    void CountFrame(int channel) override;
    void SetTileTexts(int channel, const char* title, const char* status, int titleLength, int statusLength,
                      platform::COLORREF titleColour, platform::COLORREF statusColour) override;
    void SetSpeedIconPlace(int channel, int x, int top) override;
    void SetWatermarkIconPlace(int channel, int x, int flag) override;
    void SetAudioIcon(int channel, int state, int x, int top) override;
    void MarkChannelDrawn(int channel) override;
    void DrawChannel(int channel) override;
    int GetDisplayMode() override { return m_nDisplayMode; }
    void ClearDoubleClickReturn() override { m_bDblClkReturn = false; }

protected:
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void OnPaint(platform::Dc& dc) override;
    void OnTimer(unsigned id) override;
    void paintEvent(QPaintEvent* e) override;

private:
    struct Tile {
        std::mutex lock;
        std::unique_ptr<unsigned char[]> picture;
        // A second picture buffer: flipping and weaving write into it and the
        // two change places, which saves copying the result back. Both live as
        // long as the tile, so a pointer to either never dangles.
        std::unique_ptr<unsigned char[]> spare;
        int width = 360, height = 240;
        std::atomic<std::uint32_t> time{0};
        std::atomic<int> audioState{-1};
        std::atomic<int> watermarkStatus{-1};
        std::atomic<bool> hidden{false};
        std::atomic<int> fps{0};
        std::atomic<int> frames{0};
        // Under the tile lock.
        CYuvSurface surface;
        CTileScaler scaler;
        QImage frame;                // the picture at the tile's size
        std::uint64_t generation = 0; // bumps with every new picture in the buffer
        std::uint64_t frameGeneration = ~0ull;
        // Under the text lock.
        std::string title, status;
        platform::COLORREF titleColour = platform::RGB(0, 255, 255);
        platform::COLORREF statusColour = platform::RGB(0, 255, 255);
    };

    bool ValidChannel(int channel) const { return channel >= 0 && channel < kDisplayChannels; }
    // The tile's spare picture buffer (allocated on first use); null when it cannot be had.
    static unsigned char* Spare(Tile& t);
    // YUV path: weave (unless `keep`) and copy the picture into the tile's
    // planes. False when nothing may be drawn.
    bool CopyPictureToSurface(Tile& t, int channel, bool keep);
    // Brings the tile's image up to date with its picture at size w x h.
    bool RenderFrame(Tile& t, int channel, int w, int h, bool keep);
    // Painting of one tile (UI thread, under the channel's tile lock): the
    // stored picture again with its overlays, or a substitute picture.
    void RedrawChannel(QPainter& p, Tile& t, int channel, const TileRect& rect);
    void DrawIdleTile(QPainter& p, int channel, const TileRect& rect);
    void DrawVideoLossTile(QPainter& p, int channel, const TileRect& rect);
    void DrawHiddenTile(QPainter& p, int channel, const TileRect& rect);
    void DrawSubstitute(QPainter& p, const TileRect& rect, const QImage& picture);
    void DrawTileOverlays(QPainter& p, Tile& t, int channel, const TileRect& rect);
    void PaintPosition(QPainter& p, const CDisplayLayout& layout, const DisplayLinkState& link, int pos);
    // Page computed: PTZ channel choice, then a full repaint.
    void AfterPageChange(const CDisplayLayout& layout);
    // Safe from any thread: the tiles of `channels` / the whole window repaint soon.
    void RequestRepaint(std::uint16_t channels);
    void FlushRepaints();

    DisplayHost* m_pHost;
    std::array<Tile, kDisplayChannels> m_tiles;
    std::mutex m_spareLock; // returned for a bad channel number

    mutable std::mutex m_layoutLock;
    CDisplayLayout m_layout;

    std::mutex m_textLock;
    platform::Font m_font;
    int m_nFontHeight = -17;
    int m_nFontWeight = 700;
    std::string m_fontFace = "Arial Bold";

    std::atomic<int> m_nDisplayMode{DISPLAY_IDLE};
    std::atomic<int> m_nOverlayMode{0};
    std::atomic<bool> m_bDirectDrawUp{false};
    std::atomic<bool> m_bDirectDrawOn{false};
    std::atomic<int> m_nPictureKind{kPictureKindRgb};
    std::atomic<bool> m_bDblClkReturn{false};
    // Icon places shared by all tiles: the last caller wins.
    std::atomic<int> m_nSpeedIconX{117}, m_nSpeedIconTop{0};
    std::atomic<int> m_nAudioIconX{157}, m_nAudioIconTop{0};
    std::atomic<int> m_nWatermarkIconX{0};

    int m_nBorder = 1;
    platform::COLORREF m_background = platform::RGB(150, 150, 150);
    QImage m_idlePicture, m_lossPicture, m_hiddenPicture;
    DisplayIcons m_icons;
    QString m_tamperText;

    std::atomic<std::uint16_t> m_repaintMask{0};
    std::atomic<bool> m_repaintAllPending{false};
    QRect m_paintClip;
};
