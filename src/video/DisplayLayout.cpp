/*
 * Computes the display window's tile layout. For each mode it keeps a page count and, from a grid
 * shape, the rectangle of each place on a page; it also maps tile positions to channels.
 * SelectLayout, ShowSingleChannel and RestoreLayout set the mode and page and recompute the page
 * mask of positions on screen, and the rectangle, paint-step and picture queries read that state.
 * The active, paint and drawn masks are indexed by channel, while the page mask is indexed by
 * position, so every lookup between them goes through m_positions. SetLayoutRects must run before
 * rectangles are asked for; until then every rectangle is empty.
 */
#include "video/DisplayLayout.h"

#include <bit>

namespace {

// One cell range of a tile: first and last column, first and last row.
struct Span {
    int c0, r0, c1, r1;
};

// Cell edges of a grid of n columns (or rows) over a length: edge[i] is the
// start of cell i, end[i] its (exclusive) end. Halves and quarters divide by
// shifting, thirds by truncating division, as the tiles have always been cut.
struct Grid {
    int start[4];
    int end[4];
};

// Each inner edge leaves v on its side of a cut and the outer edges leave 2v, so neighbouring
// tiles are 2v apart, the same as the frame. Example: length 640, n = 2, v = 2 gives step 320 and
// cells [4, 318) and [322, 636). n may not exceed 4, the size of the arrays.
Grid MakeGrid(int length, int n, int v)
{
    Grid g{};
    // For thirds of 640 the step is 213, so with v = 2 the last cell takes the remainder, [428,
    // 636).
    int step = n == 2 ? (length >> 1) : n == 4 ? (length >> 2) : length / 3;
    for (int i = 0; i < n; ++i) {
        g.start[i] = i == 0 ? 2 * v : i * step + v;
        g.end[i] = i == n - 1 ? length - 2 * v : (i + 1) * step - v;
    }
    return g;
}

// A merged span runs from the start of its first cell to the end of its last, so it also covers
// the gaps between its cells.
TileRect SpanRect(const Grid& cols, const Grid& rows, Span s)
{
    return TileRect{cols.start[s.c0], rows.start[s.r0], cols.end[s.c1], rows.end[s.r1]};
}

// The grid size of each mode and where each place lies on it.
struct ModeShape {
    int grid; // 1 whole area, 2 halves, 3 thirds, 4 quarters
    int tiles;
    // Place p of a page uses spans[p]; entries past `tiles` stay zero and SetLayoutRects never
    // reads them.
    Span spans[16];
};

constexpr Span Cell(int c, int r) { return Span{c, r, c, r}; }

const ModeShape kShape0{1, 1, {Span{0, 0, 0, 0}}};
const ModeShape kShape1{2, 4, {Cell(0, 0), Cell(1, 0), Cell(0, 1), Cell(1, 1)}};
const ModeShape kShape2{3, 6, {Span{0, 0, 1, 1}, Cell(2, 0), Cell(2, 1), Cell(0, 2), Cell(1, 2), Cell(2, 2)}};
const ModeShape kShape3{4, 7, {Span{0, 0, 1, 1}, Span{2, 0, 3, 1}, Span{0, 2, 1, 3}, Cell(2, 2), Cell(3, 2), Cell(2, 3),
                               Cell(3, 3)}};
const ModeShape kShape5{4, 8, {Span{0, 0, 2, 2}, Cell(3, 0), Cell(3, 1), Cell(3, 2), Cell(0, 3), Cell(1, 3), Cell(2, 3),
                               Cell(3, 3)}};
const ModeShape kShape6{3, 9, {Cell(0, 0), Cell(1, 0), Cell(2, 0), Cell(0, 1), Cell(1, 1), Cell(2, 1), Cell(0, 2),
                               Cell(1, 2), Cell(2, 2)}};
const ModeShape kShape7{4, 10, {Span{0, 0, 1, 1}, Span{2, 0, 3, 1}, Cell(0, 2), Cell(1, 2), Cell(2, 2), Cell(3, 2),
                                Cell(0, 3), Cell(1, 3), Cell(2, 3), Cell(3, 3)}};
// One 2x2 block in the centre with twelve single cells around it.
const ModeShape kShape13{4, 13, {Cell(0, 0), Cell(1, 0), Cell(2, 0), Cell(3, 0), Cell(0, 1), Cell(0, 2), Span{1, 1, 2, 2},
                                 Cell(3, 1), Cell(3, 2), Cell(0, 3), Cell(1, 3), Cell(2, 3), Cell(3, 3)}};
const ModeShape kShape14{4, 16, {Cell(0, 0), Cell(1, 0), Cell(2, 0), Cell(3, 0), Cell(0, 1), Cell(1, 1), Cell(2, 1),
                                 Cell(3, 1), Cell(0, 2), Cell(1, 2), Cell(2, 2), Cell(3, 2), Cell(0, 3), Cell(1, 3),
                                 Cell(2, 3), Cell(3, 3)}};

// Modes 4 and 8 to 12 are never selected; they borrow the shape of the
// selectable mode whose paging they share, so nothing ever draws into a
// zero-sized tile should one be selected after all.
const ModeShape& ShapeOf(int mode)
{
    switch (mode) {
    case 0: return kShape0;
    case 1: return kShape1;
    case 2: return kShape2;
    case 3:
    case 4: return kShape3;
    case 5: return kShape5;
    case 6: return kShape6;
    case 7:
    case 8:
    case 9:
    case 10: return kShape7;
    case 11:
    case 12:
    case 13: return kShape13;
    default: return kShape14;
    }
}

bool ValidMode(int mode) { return mode >= 0 && mode < kLayoutModes; }

// Collects bits first..last and drops anything below 0 or from 16 up. RangeMask(14, 20) gives only
// bits 14 and 15, and an empty or wholly outside range gives 0.
std::uint16_t RangeMask(int first, int last)
{
    std::uint16_t m = 0;
    for (int k = first; k <= last && k < kDisplayChannels; ++k)
        if (k >= 0)
            m |= std::uint16_t(1u << k);
    return m;
}

} // namespace

// Starts in mode 14, page 0, with the identity position map, so the page mask becomes 0xFFFF.
CDisplayLayout::CDisplayLayout()
{
    m_pageCounts = PageCountsFor(kDisplayChannels);
    for (int k = 0; k < kDisplayChannels; ++k)
        m_positions[k] = k;
    UpdatePageMask();
}

// Each row gives every mode enough pages for its channels. With more than 8 channels, mode 1 shows
// 4 tiles on each of 4 pages, and mode 2 shows 6 tiles on each of 3 pages, which is 18 places for
// 16 positions.
PageCountRow CDisplayLayout::PageCountsFor(int channels)
{
    PageCountRow row{};
    if (channels <= 4) {
        row.fill(1);
        row[0] = 4;
    } else if (channels <= 8) {
        row.fill(1);
        row[0] = 8;
        for (int m = 1; m <= 4; ++m)
            row[m] = 2;
    } else {
        row.fill(2);
        row[0] = 16;
        row[1] = 4;
        row[2] = row[3] = row[4] = 3;
        row[14] = 1;
    }
    return row;
}

int CDisplayLayout::TilesPerPage(int mode)
{
    // An invalid mode counts as a full page of 16 tiles.
    return ValidMode(mode) ? ShapeOf(mode).tiles : 16;
}

int CDisplayLayout::FirstPosition(int mode, int page)
{
    if (page < 0)
        page = 0;
    // Mode 6 has nine places, but its second page starts at 7 rather than 9, so positions 7 and 8
    // are on both pages.
    if (mode == 6)
        return page == 0 ? 0 : 7;
    if (mode == 14)
        return 0;
    // Example: mode 2, page 2 starts at 12. A page past the last gives a start of 16 or more.
    return TilesPerPage(mode) * page;
}

std::uint16_t CDisplayLayout::PagePositions(int mode, int page)
{
    if (!ValidMode(mode) || page < 0)
        return 0;
    if (mode == 14)
        return 0xFFFF;
    if (mode == 6)
        return page == 0 ? RangeMask(0, 8) : RangeMask(7, 15);
    // Mode 3, page 3 starts at 21 and yields an empty mask. Mode 2, page 2 covers 12 to 17, which
    // RangeMask cuts to 12..15.
    int first = FirstPosition(mode, page);
    if (first >= kDisplayChannels)
        return 0;
    return RangeMask(first, first + TilesPerPage(mode) - 1);
}

void CDisplayLayout::SetChannelCount(int)
{
    // Paging always runs over all sixteen positions; the owners of the
    // decoders copy in a shorter row themselves when they show fewer channels.
    m_pageCounts = PageCountsFor(kDisplayChannels);
}

void CDisplayLayout::SetPageCounts(const PageCountRow& row)
{
    // The row is stored as given; PageCount treats entries of 0 or less as one page.
    m_pageCounts = row;
}

int CDisplayLayout::PageCount(int mode) const
{
    if (!ValidMode(mode))
        return 1;
    // A table that says 0 (or less) still has the one page on screen; this
    // also keeps the page arithmetic away from a division by zero.
    return m_pageCounts[mode] > 0 ? m_pageCounts[mode] : 1;
}

// The three grids are built once per call and shared by all modes. Each mode's places are cleared
// first, so places beyond its tile count read back as empty.
void CDisplayLayout::SetLayoutRects(int width, int height, int border)
{
    m_width = width;
    m_height = height;
    m_border = border;
    const Grid cols2 = MakeGrid(width, 2, border), rows2 = MakeGrid(height, 2, border);
    const Grid cols3 = MakeGrid(width, 3, border), rows3 = MakeGrid(height, 3, border);
    const Grid cols4 = MakeGrid(width, 4, border), rows4 = MakeGrid(height, 4, border);
    for (int mode = 0; mode < kLayoutModes; ++mode) {
        const ModeShape& shape = ShapeOf(mode);
        auto& places = m_places[mode];
        places.fill(TileRect{});
        for (int p = 0; p < shape.tiles; ++p) {
            switch (shape.grid) {
            // The single tile keeps the 2*border frame on all four sides.
            case 1: places[p] = TileRect{2 * border, 2 * border, width - 2 * border, height - 2 * border}; break;
            case 2: places[p] = SpanRect(cols2, rows2, shape.spans[p]); break;
            case 3: places[p] = SpanRect(cols3, rows3, shape.spans[p]); break;
            default: places[p] = SpanRect(cols4, rows4, shape.spans[p]); break;
            }
        }
    }
}

TileRect CDisplayLayout::PlaceRect(int mode, int place) const
{
    // A place is checked only against 16, so a place past the mode's tile count returns its
    // cleared, empty rectangle.
    if (!ValidMode(mode) || place < 0 || place >= kDisplayChannels)
        return TileRect{};
    return m_places[mode][place];
}

TileRect CDisplayLayout::PositionRect(int mode, int pos) const
{
    if (!ValidMode(mode) || pos < 0 || pos >= kDisplayChannels)
        return TileRect{};
    int place;
    // Mode 0 has one place, whatever the position.
    if (mode == 0) {
        place = 0;
    } else if (mode == 6) {
        // Positions 7 and 8 are on both pages: the last places of page 0 and
        // the first places of page 1, as the page now on screen says.
        if (pos == 7 || pos == 8)
            place = (m_mode == 6 && m_page != 0) ? pos - 7 : pos;
        else
            place = pos <= 6 ? pos : pos - 7;
    } else {
        // Other modes fill pages in position order, so the place is the remainder: in mode 2,
        // position 13 is place 1.
        place = pos % TilesPerPage(mode);
    }
    return m_places[mode][place];
}

TileRect CDisplayLayout::ChannelRect(int channel) const
{
    // Reads the position map and the current mode, so the result follows swaps and page changes.
    int pos = PositionOf(channel);
    return pos < 0 ? TileRect{} : PositionRect(pos);
}

void CDisplayLayout::UpdatePageMask()
{
    m_pageMask = PagePositions(m_mode, m_page);
}

bool CDisplayLayout::SelectLayout(int mode, int* pagesComputed)
{
    int computed = 0;
    if (!ValidMode(mode)) {
        if (pagesComputed)
            *pagesComputed = 0;
        return false;
    }
    // A different mode starts at page 0. The same mode again steps to the next page and wraps,
    // unless keep-page holds it.
    if (mode != m_mode) {
        m_mode = mode;
        m_page = 0;
    } else if (!m_keepPage) {
        m_page = (m_page + 1) % PageCount(mode);
    }
    // Catches a page left over from a larger count, for example after SetPageCounts lowers it.
    if (m_page >= PageCount(mode))
        m_page = 0;
    UpdatePageMask();
    ++computed;
    bool result = false;
    // With no active channel the page stays as computed and the result is false.
    if (m_activeMask != 0) {
        std::uint16_t activePositions = 0;
        // activePositions is indexed by position, like the page mask, so the two can be and-ed.
        for (int k = 0; k < kDisplayChannels; ++k)
            if (IsActive(m_positions[k]))
                activePositions |= std::uint16_t(1u << k);
        int advances = 0;
        while ((m_pageMask & activePositions) == 0) {
            // Bounds the search when no page reaches an active channel. With a mode-0 count of 4
            // and the only active channel at position 10, 17 steps pass, the page returns to 0 and
            // pagesComputed ends at 19.
            if (advances == 17) {
                m_page = 0;
                UpdatePageMask();
                ++computed;
                break;
            }
            m_page = (m_page + 1) % PageCount(mode);
            UpdatePageMask();
            ++computed;
            ++advances;
        }
        result = true;
    }
    if (pagesComputed)
        *pagesComputed = computed;
    return result;
}

bool CDisplayLayout::ShowSingleChannel(int channel)
{
    if (!IsActive(channel))
        return false;
    int pos = PositionOf(channel);
    if (pos < 0)
        return false;
    m_mode = 0;
    // In mode 0, page p shows position p, so this mask equals PagePositions(0, pos).
    m_page = pos;
    m_pageMask = std::uint16_t(1u << pos);
    // With the paint mask empty, DecidePicture takes its second branch for every tile until the
    // mask is set again.
    m_paintMask = 0;
    // A later SelectLayout(0) then keeps this page instead of stepping on.
    m_keepPage = true;
    return true;
}

void CDisplayLayout::RestoreLayout(int mode, int page)
{
    // An invalid mode leaves mode, page and mask untouched; an out-of-range page falls back to 0.
    if (!ValidMode(mode))
        return;
    m_mode = mode;
    m_page = page >= 0 && page < PageCount(mode) ? page : 0;
    UpdatePageMask();
}

bool CDisplayLayout::SetActiveChannels(std::uint16_t mask, bool reset)
{
    bool changed = m_activeMask != mask;
    m_activeMask = mask;
    m_paintMask = mask;
    // The position map is reset only when reset is asked for and no channel is active.
    if (reset && mask == 0)
        ResetPositions();
    return changed;
}

// A channel that draws also becomes active and paintable, even if SetActiveChannels left it out.
void CDisplayLayout::MarkChannelDrawn(int channel)
{
    if (channel < 0 || channel >= kDisplayChannels)
        return;
    std::uint16_t bit = std::uint16_t(1u << channel);
    m_activeMask |= bit;
    m_paintMask |= bit;
    m_drawnMask |= bit;
}

int CDisplayLayout::PositionOf(int channel) const
{
    // Linear search that returns -1 when no position holds the channel.
    for (int k = 0; k < kDisplayChannels; ++k)
        if (m_positions[k] == channel)
            return k;
    return -1;
}

void CDisplayLayout::ResetPositions()
{
    for (int k = 0; k < kDisplayChannels; ++k)
        m_positions[k] = k;
}

bool CDisplayLayout::SwapPositions(int a, int b)
{
    if (a < 0 || a >= kDisplayChannels || b < 0 || b >= kDisplayChannels)
        return false;
    std::swap(m_positions[a], m_positions[b]);
    return true;
}

std::uint16_t CDisplayLayout::ShownChannelMask() const
{
    std::uint16_t mask = 0;
    for (int k = 0; k < kDisplayChannels; ++k)
        if (IsOnPage(k))
            mask |= std::uint16_t(1u << m_positions[k]);
    return mask;
}

int CDisplayLayout::GetSingleViewChannel(std::uint32_t mask, int* index) const
{
    if (m_mode != 0 || m_page < 0 || m_page >= kDisplayChannels)
        return -1;
    // In mode 0 the page number is the position shown.
    int channel = m_positions[m_page];
    if (channel < 0 || channel >= kDisplayChannels || !((mask >> channel) & 1))
        return -1;
    // Counts the mask bits below the channel; for example, mask 0b1011 with channel 3 gives 2.
    if (index)
        *index = std::popcount(mask & ((1u << channel) - 1));
    return channel;
}

bool CDisplayLayout::IsSingleViewChannel(int channel, std::uint32_t mask) const
{
    // Channels 16 to 31 can pass this test but never match, since the position map only ever holds
    // 0 to 15.
    if (channel < 0 || channel >= 32 || !((mask >> channel) & 1))
        return false;
    return m_mode == 0 && m_page >= 0 && m_page < kDisplayChannels && m_positions[m_page] == channel;
}

CDisplayLayout::PaintStepList CDisplayLayout::PaintSteps() const
{
    PaintStepList steps;
    auto range = [&](int first, int last) {
        for (int k = first; k <= last; ++k)
            steps.push_back({k, false});
    };
    auto empty = [&](int first, int last) {
        for (int k = first; k <= last; ++k)
            steps.push_back({k, true});
    };
    // Each case lists the positions of the current page. A partial last page then adds its free
    // places as empty steps, whose number is a place rather than a position.
    const int p = m_page;
    switch (m_mode) {
    case 0:
        if (p >= 0 && p < kDisplayChannels)
            range(p, p);
        break;
    case 1:
        // Page 3 or beyond shows the last four positions.
        if (p >= 3)
            range(12, 15);
        else
            range(4 * p, 4 * p + 3);
        break;
    case 2:
        if (p == 0)
            range(0, 5);
        else if (p == 1)
            range(6, 11);
        else {
            // Positions 12 to 15 fill places 0 to 3 (12 % 6 = 0), leaving places 4 and 5 free.
            range(12, 15);
            empty(4, 5);
        }
        break;
    case 3:
    case 4:
        if (p == 0)
            range(0, 6);
        else if (p == 1)
            range(7, 13);
        else {
            // Positions 14 and 15 take places 0 and 1 of the seven.
            range(14, 15);
            empty(2, 6);
        }
        break;
    case 5:
        if (p == 0)
            range(0, 7);
        else
            range(8, 15);
        break;
    case 6:
        if (p == 0)
            range(0, 8);
        else
            range(7, 15);
        break;
    case 7:
    case 8:
    case 9:
    case 10:
        if (p == 0)
            range(0, 9);
        else {
            // Positions 10 to 15 take places 0 to 5 of ten.
            range(10, 15);
            empty(6, 9);
        }
        break;
    case 11:
    case 12:
    case 13:
        if (p == 0)
            range(0, 12);
        else {
            // Positions 13 to 15 take places 0 to 2, leaving places 3 to 12 free.
            range(13, 15);
            empty(3, 12);
        }
        break;
    // Mode 14 and any invalid mode repaint all 16 positions.
    default: range(0, 15); break;
    }
    return steps;
}

TilePicture CDisplayLayout::DecidePicture(bool onPage, bool inPaintMask, bool drawn, bool hidden, bool videoLoss,
                                          const DisplayLinkState& link)
{
    // For a paintable tile on the page whose feed can show it, hidden takes precedence over a
    // stored picture, and a stored picture over video loss. Stored is returned only inside this
    // branch.
    if (onPage && inPaintMask) {
        if (link.connected && (link.live || (link.playback && link.subOther))) {
            if (hidden)
                return TilePicture::Hidden;
            if (drawn)
                return TilePicture::Stored;
            if (link.live && videoLoss)
                return TilePicture::VideoLoss;
            return TilePicture::Idle;
        }
        return drawn ? TilePicture::Stored : TilePicture::Idle;
    }
    // Video loss is checked before hidden here, the reverse of the order above.
    if (!link.connected)
        return TilePicture::Idle;
    if (link.live) {
        if (videoLoss)
            return TilePicture::VideoLoss;
        if (hidden)
            return TilePicture::Hidden;
        return TilePicture::Idle;
    }
    if (link.playback && link.subOther)
        return hidden ? TilePicture::Hidden : TilePicture::Idle;
    return TilePicture::Idle;
}

TilePicture CDisplayLayout::DecidePicture(int pos, bool hidden, const DisplayLinkState& link) const
{
    int c = ChannelAt(pos);
    // A position outside 0..15 has no channel and shows the idle picture.
    if (c < 0)
        return TilePicture::Idle;
    std::uint16_t bit = std::uint16_t(1u << c);
    // The paint, drawn and video-loss bits are looked up by channel; the on-page test is looked up
    // by position.
    return DecidePicture(IsOnPage(pos), (m_paintMask & bit) != 0, (m_drawnMask & bit) != 0, hidden,
                         (link.videoLossMask & bit) != 0, link);
}

std::optional<int> CDisplayLayout::ChoosePtzChannel(int currentPtzChannel, std::uint16_t videoLossMask) const
{
    if (IsOnPage(0) && !(videoLossMask & 1))
        return currentPtzChannel;
    // Otherwise returns the first position on the page, in position order, whose channel has no
    // video-loss bit; the result is a channel, not a position.
    for (int k = 0; k < kDisplayChannels; ++k) {
        if (!IsOnPage(k))
            continue;
        int c = m_positions[k];
        if (!((videoLossMask >> c) & 1))
            return c;
    }
    return std::nullopt;
}
