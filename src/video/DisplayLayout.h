#pragma once
// The display window's tile bookkeeping without any widget: the 15 layout
// modes with their pages, the position map (which channel sits in which
// tile), the active / paint / drawn / page masks, the tile rectangles and the
// rule that decides which picture a tile shows when it is painted.
//
// CDisplayDlg owns one of these and guards it; everything here is plain data
// so it can be checked with tables of cases.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

constexpr int kDisplayChannels = 16;
constexpr int kLayoutModes = 15;

// The display modes the owners of the decoders switch between.
enum DisplayMode : int { DISPLAY_IDLE = 0, DISPLAY_LIVE = 1, DISPLAY_REMOTE_PLAY = 2, DISPLAY_LOCAL_PLAY = 3 };
// A mode number as the connection and the playback engine pass it; any other
// number is the idle mode.
constexpr DisplayMode ToDisplayMode(int mode)
{
    return mode >= DISPLAY_IDLE && mode <= DISPLAY_LOCAL_PLAY ? DisplayMode(mode) : DISPLAY_IDLE;
}

// A tile rectangle in the window's client coordinates; right and bottom are
// exclusive (width = right - left).
struct TileRect {
    int left = 0, top = 0, right = 0, bottom = 0;

    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr bool IsEmpty() const { return right <= left || bottom <= top; }
    constexpr bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    constexpr bool Intersects(const TileRect& o) const
    {
        return !IsEmpty() && !o.IsEmpty() && left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
    constexpr bool operator==(const TileRect&) const = default;
};

using PageCountRow = std::array<int, kLayoutModes>;

// What a tile shows when it is painted (not when a decoder hands over a fresh picture).
enum class TilePicture { Stored, Idle, VideoLoss, Hidden };

// What the painting rule needs to know of the connection.
struct DisplayLinkState {
    bool connected = false;     // a connection object exists
    bool live = false;          // live view runs
    bool playback = false;      // remote playback runs
    bool subOther = false;      // the playback also shows channels it was not asked for
    std::uint16_t videoLossMask = 0; // channels the recorder reports as having lost video
};

class CDisplayLayout {
public:
    CDisplayLayout();

    // The page-count rows the owners of the decoders copy in, by the number of
    // channels they show: up to 4, up to 8, else the 16-channel row.
    static PageCountRow PageCountsFor(int channels);
    // Tiles a page of `mode` shows (1 for mode 0 ... 16 for mode 14).
    static int TilesPerPage(int mode);
    // Positions shown by page `page` of `mode` (never beyond position 15).
    static std::uint16_t PagePositions(int mode, int page);
    static int FirstPosition(int mode, int page);
    // Frames per second shown for `frames` counted over the 2-second period.
    static int FramesPerSecond(int frames) { return frames < 0 ? 0 : (frames + 1) / 2; }

    // --- page counts -------------------------------------------------------
    void SetChannelCount(int count); // the 16-channel row, whatever the count
    void SetPageCounts(const PageCountRow& row);
    const PageCountRow& PageCounts() const { return m_pageCounts; }
    int PageCount(int mode) const;

    // --- placement and tile rectangles ---------------------------------------
    // Computes the rectangles of all modes for a window of width x height with
    // the given border; the current page's mode-6 rectangles are refreshed too.
    void SetLayoutRects(int width, int height, int border);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Rectangle of place `place` (0 based, on a page) in `mode`.
    TileRect PlaceRect(int mode, int place) const;
    // Rectangle of tile position `pos` in `mode` as currently laid out.
    TileRect PositionRect(int mode, int pos) const;
    TileRect PositionRect(int pos) const { return PositionRect(m_mode, pos); }
    // Tile of channel `channel` in the current layout (empty rectangle for a bad channel).
    TileRect ChannelRect(int channel) const;

    // --- layout and pages -----------------------------------------------------
    int Mode() const { return m_mode; }
    int Page() const { return m_page; }
    std::uint16_t PageMask() const { return m_pageMask; }
    bool IsOnPage(int pos) const { return pos >= 0 && pos < kDisplayChannels && (m_pageMask >> pos) & 1; }
    bool KeepPage() const { return m_keepPage; }
    void SetKeepPage(bool keep) { m_keepPage = keep; }
    // Recomputes the page position mask (and the page-dependent rectangles of mode 6).
    void UpdatePageMask();
    // A different mode starts at page 0; the same mode again goes to the next
    // page unless the keep-page flag is set. Skips pages that hold no active
    // channel. False when no channel is active (the page is still computed).
    // `pagesComputed`, when given, receives how many times the page was computed.
    bool SelectLayout(int mode, int* pagesComputed = nullptr);
    // Layout 0 showing `channel`; false and nothing changed when it is not active.
    bool ShowSingleChannel(int channel);
    // Sets layout and page as saved (single view and back); the page mask is recomputed.
    void RestoreLayout(int mode, int page);

    // --- masks --------------------------------------------------------------
    std::uint16_t ActiveMask() const { return m_activeMask; }
    std::uint16_t PaintMask() const { return m_paintMask; }
    std::uint16_t DrawnMask() const { return m_drawnMask; }
    // Active and paint mask become `mask`; with `reset` and an empty mask the
    // position map returns to 0..15. Returns whether the active mask changed.
    bool SetActiveChannels(std::uint16_t mask, bool reset);
    void MarkChannelDrawn(int channel);
    void ClearDrawnMask() { m_drawnMask = 0; }
    void SetShownMask(std::uint16_t mask) { m_paintMask = mask; }
    bool IsActive(int channel) const { return channel >= 0 && channel < kDisplayChannels && (m_activeMask >> channel) & 1; }

    // --- position map --------------------------------------------------------
    int ChannelAt(int pos) const { return pos >= 0 && pos < kDisplayChannels ? m_positions[pos] : -1; }
    int PositionOf(int channel) const;
    void ResetPositions();
    // Swaps the channels of two positions; false for a bad position.
    bool SwapPositions(int a, int b);
    // Channels whose position is on the current page.
    std::uint16_t ShownChannelMask() const;
    // -1 unless layout 0 shows a channel below 16 that is in `mask`; then that
    // channel, with `index` = how many mask bits lie below it.
    int GetSingleViewChannel(std::uint32_t mask, int* index) const;
    bool IsSingleViewChannel(int channel, std::uint32_t mask) const;
    // True when position `pos` is on the page and its channel is active.
    bool IsShownAndActive(int pos) const { return IsOnPage(pos) && IsActive(ChannelAt(pos)); }

    // --- painting -------------------------------------------------------------
    struct PaintStep {
        int position;
        bool emptyPlace; // a place the partial last page leaves free: always the idle picture
    };
    // At most one step per place, so a repaint needs no heap.
    class PaintStepList {
    public:
        void push_back(PaintStep s)
        {
            if (m_count < m_steps.size())
                m_steps[m_count++] = s;
        }
        const PaintStep* begin() const { return m_steps.data(); }
        const PaintStep* end() const { return m_steps.data() + m_count; }
        std::size_t size() const { return m_count; }
        const PaintStep& front() const { return m_steps[0]; }

    private:
        std::array<PaintStep, kDisplayChannels> m_steps{};
        std::size_t m_count = 0;
    };
    // The places a full repaint of the current page visits, in order.
    PaintStepList PaintSteps() const;
    // Which picture the tile of position `pos` shows when it is repainted.
    TilePicture DecidePicture(int pos, bool hidden, const DisplayLinkState& link) const;
    static TilePicture DecidePicture(bool onPage, bool inPaintMask, bool drawn, bool hidden, bool videoLoss,
                                     const DisplayLinkState& link);

    // The PTZ channel to select after a page change: the current one again when
    // position 0 is on the page and channel 1 has video, else the channel of the
    // first position on the page without video loss; nothing when none qualifies.
    std::optional<int> ChoosePtzChannel(int currentPtzChannel, std::uint16_t videoLossMask) const;

private:
    PageCountRow m_pageCounts{};
    int m_mode = 14;
    int m_page = 0;
    std::uint16_t m_pageMask = 0;
    std::uint16_t m_activeMask = 0;
    std::uint16_t m_paintMask = 0;
    std::uint16_t m_drawnMask = 0;
    bool m_keepPage = true;
    std::array<int, kDisplayChannels> m_positions{};
    // Rectangles by mode and place on a page.
    std::array<std::array<TileRect, kDisplayChannels>, kLayoutModes> m_places{};
    int m_width = 0, m_height = 0, m_border = 0;
};
