#include "video/DisplayDlg.h"

#include "media/MediaRecord.h"
#include "platform/Paths.h"
#include "platform/PostCall.h"
#include "platform/Resources.h"
#include "platform/ThreadSlice.h"
#include "video/DisplayHost.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QBackingStore>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

namespace {

// The display window is a child dialog without controls.
const platform::DialogTemplate kDisplayTemplate{CDisplayDlg::IDD, 815, 548, platform::WS_CHILD, "", {}};

QRect ToQRect(const TileRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }
// The point size a LOGFONT-style pixel height was made from, truncated.
int PointSizeOf(int fontHeight) { return int((fontHeight + 0.5) * (-1.0 / 1.33)); }

QRgb ToRgb(platform::COLORREF c) { return qRgb(int(platform::GetRValue(c)), int(platform::GetGValue(c)), int(platform::GetBValue(c))); }

// The 16 tile locks, taken in channel order and released together.
class AllTileLocks {
public:
    template <typename Tiles> explicit AllTileLocks(Tiles& tiles)
    {
        for (std::size_t i = 0; i < tiles.size(); ++i)
            m_locks[i] = std::unique_lock<std::mutex>(tiles[i].lock);
    }

private:
    std::array<std::unique_lock<std::mutex>, kDisplayChannels> m_locks;
};

} // namespace

CDisplayDlg::CDisplayDlg(DisplayHost* host, QWidget* parent)
    : platform::Dialog(&kDisplayTemplate, parent), m_pHost(host)
{
    // The tiles paint every pixel they own and the background fills the rest.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Alt+F4 and the window manager's close never end it (in full screen it is
    // a top-level window).
    SetKeyFilter(true);
    m_font.CreatePointFont(13, platform::FW_BOLD, QString::fromStdString(m_fontFace));
    m_nFontHeight = platform::FontHeightFromPoints(13);
    LoadSubstitutePictures(platform::ProgramFolder());
    LoadIcons();
    m_tick.setSingleShot(true);
    m_tick.setTimerType(Qt::PreciseTimer);
    connect(&m_tick, &QTimer::timeout, this, [this] { OnDisplayTick(); });
}

CDisplayDlg::~CDisplayDlg()
{
    KillTimer(TIMER_FPS);
    m_tick.stop();
}

// ---------------------------------------------------------------- set-up

void CDisplayDlg::InitRendering(int count)
{
    SetTimer(TIMER_FPS, kFpsPeriodMs);
    // This thread paints the tiles on every display tick: a short slice has
    // it paint soon after the tick even when the machine is busy.
    platform::AskThreadSlice(platform::SliceRole::Ui);
    for (Tile& t : m_tiles) {
        std::lock_guard<std::mutex> lock(t.pictureLock);
        if (!t.picture)
            t.picture = std::make_unique<unsigned char[]>(kPictureBufferSize); // zeroed
    }
    // The YUV path needs nothing but the scaler, which is always there.
    m_bDirectDrawUp = true;
    SetChannelCount(count);
}

void CDisplayDlg::SetChannelCount(int count)
{
    std::lock_guard<std::mutex> lock(m_layoutLock);
    m_layout.SetChannelCount(count);
}

void CDisplayDlg::SetDisplayFont(int points, int weight, const char* face)
{
    std::lock_guard<std::mutex> lock(m_textLock);
    m_fontFace = face ? std::string(face) : std::string();
    m_nFontWeight = weight;
    m_nFontHeight = platform::FontHeightFromPoints(points);
    m_font.CreatePointFont(points, weight, QString::fromStdString(m_fontFace));
    ++m_fontGeneration;
    // The status line is measured by characters, never by the font engine
    // (decoder threads compose it): a character is 0.85 of the point size.
    m_nCharWidth = int(PointSizeOf(m_nFontHeight) * 0.85);
}

void CDisplayDlg::SetLayoutRects(int left, int top, int right, int bottom, int border, platform::COLORREF background)
{
    m_nBorder = border;
    m_background = background;
    MoveWindow(left, top, right - left, bottom - top);
    show();
    {
        std::lock_guard<std::mutex> lock(m_layoutLock);
        m_layout.SetLayoutRects(right - left, bottom - top, border);
    }
    RequestRepaintAll();
}

bool CDisplayDlg::SetDirectDrawMode(bool on)
{
    if (!m_bDirectDrawUp) {
        m_bDirectDrawOn = false;
        return false;
    }
    m_bDirectDrawOn = on;
    return true;
}

void CDisplayDlg::LoadSubstitutePictures(const QString& folder)
{
    auto load = [&](const char* name) {
        QImage img(folder + QLatin1Char('/') + QLatin1String(name));
        return img.isNull() ? QImage() : img.convertToFormat(QImage::Format_RGB32);
    };
    m_idlePicture = load("ComMark.bmp");
    m_lossPicture = load("VdoLoss.bmp");
    // A channel hidden for lack of a right is not a broken camera: it has a
    // face of its own rather than the video-loss picture.
    m_hiddenPicture = MakeHiddenPicture(platform::Resources::Instance().LoadString(IDS_TILE_NO_PERMISSION));
}

void CDisplayDlg::LoadIcons()
{
    platform::Resources& res = platform::Resources::Instance();
    auto icon = [&](unsigned mask, unsigned image) {
        return MakeTileIcon(res.LoadBitmap(mask).Image(), res.LoadBitmap(image).Image());
    };
    m_icons.speedStill = icon(IDB_SPEED_STILL_MASK, IDB_SPEED_STILL);
    m_icons.speedForward = icon(IDB_SPEED_FORWARD_MASK, IDB_SPEED_FORWARD);
    m_icons.speedSpare = icon(IDB_SPEED_SPARE_MASK, IDB_SPEED_SPARE);
    m_icons.speedReverse = icon(IDB_SPEED_REVERSE_MASK, IDB_SPEED_REVERSE);
    m_icons.speedHalfReverse = icon(IDB_SPEED_HALF_REVERSE_MASK, IDB_SPEED_HALF_REVERSE);
    m_icons.speedHalfForward = icon(IDB_SPEED_HALF_FORWARD_MASK, IDB_SPEED_HALF_FORWARD);
    m_icons.speakerHeard = icon(IDB_SPEAKER_HEARD_MASK, IDB_SPEAKER_HEARD);
    m_icons.speakerAudio = icon(IDB_SPEAKER_AUDIO_MASK, IDB_SPEAKER_AUDIO);
    m_icons.ptzYes = icon(IDB_PTZ_YES_MASK, IDB_PTZ_YES);
    m_icons.ptzNo = icon(IDB_PTZ_NO_MASK, IDB_PTZ_NO);
    m_icons.watermarkChecked = icon(IDB_WATERMARK_CHECKED_MASK, IDB_WATERMARK_CHECKED);
    m_icons.watermarkNone = icon(IDB_WATERMARK_NONE_MASK, IDB_WATERMARK_NONE);
    m_tamperText = res.LoadString(IDS_TAMPER_WARNING);
}

// ---------------------------------------------------------------- layout and channels

void CDisplayDlg::AfterPageChange(const CDisplayLayout& layout)
{
    if (m_pHost) {
        const DisplayLinkState link = m_pHost->GetLinkState();
        if (link.connected && link.live && m_pHost->IsPtzPanelOpen()) {
            if (auto ptz = layout.ChoosePtzChannel(m_pHost->GetPtzChannel(), link.videoLossMask))
                m_pHost->SelectPtzChannel(*ptz);
        }
    }
    RequestRepaintAll();
}

bool CDisplayDlg::SelectLayout(int mode)
{
    bool ok;
    CDisplayLayout snapshot;
    {
        std::lock_guard<std::mutex> lock(m_layoutLock);
        ok = m_layout.SelectLayout(mode);
        snapshot = m_layout;
    }
    AfterPageChange(snapshot);
    return ok;
}

bool CDisplayDlg::ShowSingleChannel(int channel)
{
    {
        std::lock_guard<std::mutex> lock(m_layoutLock);
        if (!m_layout.ShowSingleChannel(channel))
            return false;
    }
    if (m_pHost) {
        const DisplayLinkState link = m_pHost->GetLinkState();
        if (link.connected && link.live && m_pHost->IsPtzPanelOpen() && m_pHost->GetPtzChannel() != channel)
            m_pHost->SelectPtzChannel(channel);
    }
    RequestRepaintAll();
    if (m_pHost)
        m_pHost->SetLayoutButtons(0);
    return true;
}

bool CDisplayDlg::SetActiveChannels(std::uint16_t mask, bool reset)
{
    if (reset && mask == 0) {
        // The position map changes only while every tile is held.
        AllTileLocks tiles(m_tiles);
        std::lock_guard<std::mutex> lock(m_layoutLock);
        return m_layout.SetActiveChannels(mask, reset);
    }
    std::lock_guard<std::mutex> lock(m_layoutLock);
    return m_layout.SetActiveChannels(mask, reset);
}

void CDisplayDlg::ClearDrawnMask()
{
    std::lock_guard<std::mutex> lock(m_layoutLock);
    m_layout.ClearDrawnMask();
}

void CDisplayDlg::SetShownMask(std::uint16_t mask)
{
    std::lock_guard<std::mutex> lock(m_layoutLock);
    m_layout.SetShownMask(mask);
}

void CDisplayDlg::ResetPositions()
{
    {
        AllTileLocks tiles(m_tiles);
        std::lock_guard<std::mutex> lock(m_layoutLock);
        m_layout.ResetPositions();
    }
    RequestRepaintAll();
}

bool CDisplayDlg::SwapPositions(int a, int b)
{
    bool swapped;
    {
        AllTileLocks tiles(m_tiles);
        std::lock_guard<std::mutex> lock(m_layoutLock);
        swapped = m_layout.SwapPositions(a, b);
    }
    RequestRepaintAll();
    return swapped;
}

void CDisplayDlg::GetLayout(int* mode, std::uint16_t* pageMask)
{
    std::lock_guard<std::mutex> lock(m_layoutLock);
    if (mode)
        *mode = m_layout.Mode();
    if (pageMask)
        *pageMask = m_layout.PageMask();
}

int CDisplayDlg::GetPage()
{
    std::lock_guard<std::mutex> lock(m_layoutLock);
    return m_layout.Page();
}

int CDisplayDlg::GetChannelAt(int position)
{
    std::lock_guard<std::mutex> lock(m_layoutLock);
    return m_layout.ChannelAt(position);
}

int CDisplayDlg::PositionOf(int channel)
{
    std::lock_guard<std::mutex> lock(m_layoutLock);
    return m_layout.PositionOf(channel);
}

void CDisplayDlg::GetActiveMask(std::uint16_t* out)
{
    std::lock_guard<std::mutex> lock(m_layoutLock);
    if (out)
        *out = m_layout.ActiveMask();
}

void CDisplayDlg::SetKeepPage(bool keep)
{
    std::lock_guard<std::mutex> lock(m_layoutLock);
    m_layout.SetKeepPage(keep);
}

std::uint16_t CDisplayDlg::GetShownChannelMask()
{
    std::lock_guard<std::mutex> lock(m_layoutLock);
    return m_layout.ShownChannelMask();
}

int CDisplayDlg::GetSingleViewChannel(std::uint32_t mask, int* index)
{
    std::lock_guard<std::mutex> lock(m_layoutLock);
    return m_layout.GetSingleViewChannel(mask, index);
}

bool CDisplayDlg::IsSingleViewChannel(int channel, std::uint32_t mask)
{
    std::lock_guard<std::mutex> lock(m_layoutLock);
    return m_layout.IsSingleViewChannel(channel, mask);
}

void CDisplayDlg::SetChannelHidden(int channel, bool hidden)
{
    if (ValidChannel(channel))
        m_tiles[channel].hidden = hidden;
}

bool CDisplayDlg::IsChannelHidden(int channel) const
{
    return ValidChannel(channel) && m_tiles[channel].hidden;
}

void CDisplayDlg::ShowIdleExcept(std::uint16_t mask)
{
    // The channels left out have just left the active and paint masks (the
    // playback engine sets them first), so their repaint shows the idle picture.
    std::uint16_t others = 0;
    {
        std::lock_guard<std::mutex> lock(m_layoutLock);
        for (int pos = 0; pos < kDisplayChannels; ++pos) {
            int c = m_layout.ChannelAt(pos);
            if (m_layout.IsOnPage(pos) && c >= 0 && !((mask >> c) & 1))
                others |= std::uint16_t(1u << c);
        }
    }
    for (int c = 0; c < kDisplayChannels; ++c)
        if ((others >> c) & 1)
            MarkChanged(c);
}

void CDisplayDlg::SetOverlayMode(int mode)
{
    m_nOverlayMode = mode;
}

void CDisplayDlg::SetPageCounts(const PageCountRow& row)
{
    std::lock_guard<std::mutex> lock(m_layoutLock);
    m_layout.SetPageCounts(row);
}

PageCountRow CDisplayDlg::GetPageCounts()
{
    std::lock_guard<std::mutex> lock(m_layoutLock);
    return m_layout.PageCounts();
}

void CDisplayDlg::SetWatermarkStatus(int channel, int status)
{
    if (ValidChannel(channel))
        m_tiles[channel].watermarkStatus = status;
}

int CDisplayDlg::GetWatermarkStatus(int channel) const
{
    return ValidChannel(channel) ? m_tiles[channel].watermarkStatus.load() : -1;
}

std::uint32_t CDisplayDlg::GetChannelTime(int channel) const
{
    return ValidChannel(channel) ? m_tiles[channel].time.load() : 0;
}

void CDisplayDlg::GetPictureSize(int channel, int* width, int* height)
{
    if (!ValidChannel(channel))
        return;
    if (width)
        *width = m_tiles[channel].width;
    if (height)
        *height = m_tiles[channel].height;
}

CDisplayLayout CDisplayDlg::LayoutSnapshot()
{
    std::lock_guard<std::mutex> lock(m_layoutLock);
    return m_layout;
}

void CDisplayDlg::ResetChannelState()
{
    for (Tile& t : m_tiles) {
        t.hidden = false;
        t.pictureRefused = false;
        t.quiet = false;
    }
}

void CDisplayDlg::SetQuietSeconds(int seconds)
{
    m_quietText = platform::Resources::Instance().LoadString(IDS_TILE_NO_PICTURES).replace(
        QLatin1String("%1"), QString::number(seconds));
}

void CDisplayDlg::SetChannelQuiet(int channel, bool quiet)
{
    if (ValidChannel(channel) && m_tiles[channel].quiet.exchange(quiet) != quiet)
        MarkChanged(channel);
}

// ---------------------------------------------------------------- tile state

void CDisplayDlg::GetFontInfo(int* pointSize, int* weight, char* face)
{
    std::lock_guard<std::mutex> lock(m_textLock);
    if (pointSize)
        *pointSize = PointSizeOf(m_nFontHeight);
    if (weight)
        *weight = m_nFontWeight;
    if (face) {
        // A face name is at most 31 characters, as font descriptions hold it.
        std::size_t n = std::min<std::size_t>(m_fontFace.size(), 31);
        std::memcpy(face, m_fontFace.data(), n);
        face[n] = '\0';
    }
}

void CDisplayDlg::GetTileSize(int* size, int channel)
{
    if (!size)
        return;
    std::lock_guard<std::mutex> lock(m_layoutLock);
    TileRect r = m_layout.ChannelRect(channel);
    size[0] = r.Width();
    size[1] = r.Height();
}

int CDisplayDlg::GetFps(int channel)
{
    return ValidChannel(channel) ? m_tiles[channel].fps.load() : 0;
}

void CDisplayDlg::CountFrame(int channel)
{
    if (ValidChannel(channel))
        ++m_tiles[channel].frames;
}

void CDisplayDlg::MarkChannelDrawn(int channel)
{
    std::lock_guard<std::mutex> lock(m_layoutLock);
    m_layout.MarkChannelDrawn(channel);
}

void CDisplayDlg::SetSpeedIconPlace(int, int x, int top)
{
    m_nSpeedIconX = x;
    m_nSpeedIconTop = top;
}

void CDisplayDlg::SetWatermarkIconPlace(int, int x, int)
{
    m_nWatermarkIconX = x;
}

void CDisplayDlg::SetAudioIcon(int channel, int state, int x, int top)
{
    if (ValidChannel(channel))
        m_tiles[channel].audioState = state;
    m_nAudioIconX = x;
    m_nAudioIconTop = top;
}

void CDisplayDlg::FitCaption(int channel, int tileWidth, char* caption, std::size_t captionSize)
{
    const bool prefix = m_pHost && ValidChannel(channel) && !m_pHost->GetCameraName(channel).empty();
    QFont font;
    {
        std::lock_guard<std::mutex> lock(m_textLock);
        font = m_font.QtFont();
    }
    const QFontMetrics fm(font);
    ::FitCaption(caption, captionSize, prefix, channel, tileWidth - 95,
                 [&](const QString& s) { return fm.horizontalAdvance(s); });
}

// ---------------------------------------------------------------- decoder services

std::mutex& CDisplayDlg::PictureLock(int channel)
{
    return ValidChannel(channel) ? m_tiles[channel].pictureLock : m_spareLock;
}

unsigned char* CDisplayDlg::GetPictureBuffer(int channel)
{
    return ValidChannel(channel) ? m_tiles[channel].picture.get() : nullptr;
}

namespace {

// A cleared picture shows black on both paths (zero bytes are green in YUV).
void ClearToBlack(std::uint8_t* buffer, int width, int height, PictureKind kind)
{
    std::memset(buffer, 0, kPictureBufferSize);
    if (kind != PictureKind::Yuv || width <= 0 || height <= 0)
        return;
    const std::size_t luma = std::size_t(width) * std::size_t(height);
    const std::size_t chroma = std::size_t(width / 2) * std::size_t(height / 2) * 2;
    if (luma + chroma > kPictureBufferSize)
        return;
    std::memset(buffer, 16, luma);
    std::memset(buffer + luma, 128, chroma);
}

} // namespace

void CDisplayDlg::StartStream(int channel, int width, int height)
{
    if (!ValidChannel(channel))
        return;
    Tile& t = m_tiles[channel];
    {
        std::lock_guard<std::mutex> lock(t.pictureLock);
        t.streamWidth = width;
        t.streamHeight = height;
        t.held.Reset();
        if (t.picture)
            ClearToBlack(t.picture.get(), width, height, GetPictureKind());
        t.view = ViewOfBuffer(t.picture.get(), width, height, GetPictureKind());
        ++t.generation; // a repaint now shows the cleared picture
    }
    std::lock_guard<std::mutex> lock(t.lock);
    t.width = width;
    t.height = height;
}

void CDisplayDlg::SetChannelTime(int channel, std::uint32_t time)
{
    if (ValidChannel(channel))
        m_tiles[channel].time = time;
}

void CDisplayDlg::UpdateTile(int channel, const TileUpdate& u, CDecodedFrame frame)
{
    if (!ValidChannel(channel))
        return;
    Tile& t = m_tiles[channel];
    CountFrame(channel);
    TileRect rect;
    bool shown;
    {
        std::lock_guard<std::mutex> lock(m_layoutLock);
        m_layout.MarkChannelDrawn(channel);
        const int pos = m_layout.PositionOf(channel);
        shown = m_layout.IsShownAndActive(pos);
        rect = m_layout.PositionRect(pos);
    }
    std::uint64_t generation = 0;
    bool scaled = false;
    if (!TakePicture(t, u, std::move(frame), shown ? rect : TileRect{}, &generation, &scaled)) {
        MarkChanged(channel);
        return;
    }
    t.pictureRefused = false; // pictures come: whatever was refused before is past
    // Texts and icon places: the status line is measured in characters.
    // "<label>  <frame rate, two digits>", made for every picture: the usual
    // rates are written out by hand, which costs a fraction of a format call.
    char status[96];
    const int fps = t.fps.load();
    std::size_t length;
    const std::size_t labelLength = std::strlen(u.label.c_str()); // as far as %s would go
    if (fps >= 0 && fps <= 99 && labelLength < sizeof status - 4) {
        length = labelLength;
        std::memcpy(status, u.label.data(), length);
        status[length++] = ' ';
        status[length++] = ' ';
        status[length++] = char('0' + fps / 10);
        status[length++] = char('0' + fps % 10);
        status[length] = '\0';
    } else {
        std::snprintf(status, sizeof status, "%s  %02d", u.label.c_str(), fps);
        length = std::strlen(status);
    }
    const int textWidth = int(length) * m_nCharWidth;
    const int overlay = m_nOverlayMode;
    {
        std::lock_guard<std::mutex> lock(t.lock);
        t.width = u.width;
        t.height = u.height;
        if (scaled) {
            std::swap(t.next, t.shown);
            t.shownGeneration = generation;
            t.shownArrival = u.arrival;
        }
        t.caption = u.caption;
        t.titleForm = overlay == 0 ? TitleForm::CaptionAndSize : overlay == 1 ? TitleForm::Caption : TitleForm::None;
        t.status = status;
        t.titleColour = u.titleColour;
        t.statusColour = u.statusColour;
    }
    SetSpeedIconPlace(channel, textWidth + 5, 0);
    SetWatermarkIconPlace(channel, textWidth + 80, 0);
    if (u.audioIcon != AUDIO_ICON_KEEP)
        SetAudioIcon(channel, u.audioIcon, textWidth + 40, 0);
    MarkChanged(channel);
}

bool CDisplayDlg::TakePicture(Tile& t, const TileUpdate& u, CDecodedFrame frame,
                              const TileRect& rect, std::uint64_t* generation, bool* scaled)
{
    std::lock_guard<std::mutex> lock(t.pictureLock);
    // A picture of another size than its stream's is not drawn, nor is the
    // stale one kept: the buffer was set up for the stream.
    const bool fits = !frame.IsEmpty() ? frame.Get().width == t.streamWidth && frame.Get().height == t.streamHeight
                                       : t.picture != nullptr;
    if (!fits || u.width != t.streamWidth || u.height != t.streamHeight) {
        t.held.Reset();
        t.view = PictureView{};
        t.viewArrival = 0;
        ++t.generation;
        return false;
    }
    if (!frame.IsEmpty()) {
        const H264DecFrame& f = frame.Get();
        t.view = ViewOfInterleaved(f.plane, f.stride, f.width, f.height, f.firstField);
        t.view.path = GetPictureKind();
        t.held = std::move(frame); // the one held before goes back to the library
    } else {
        t.held.Reset();
        t.view = ViewOfBuffer(t.picture.get(), u.width, u.height, GetPictureKind());
    }
    t.fields = u.fields;
    t.viewArrival = u.arrival;
    *generation = ++t.generation;
    // Scaled now unless the tile is not on screen (an empty rect): its
    // painting scales the stored picture when it comes back.
    *scaled = !rect.IsEmpty() && t.scaler.Scale(t.view, u.fields, rect.Width(), rect.Height(), TileFormat(), t.next);
    return true;
}

void CDisplayDlg::SetPictureRefused(int channel, bool refused)
{
    if (ValidChannel(channel) && m_tiles[channel].pictureRefused.exchange(refused) != refused)
        MarkChanged(channel);
}

void CDisplayDlg::EndStream(int channel)
{
    if (!ValidChannel(channel))
        return;
    Tile& t = m_tiles[channel];
    t.audioState = AUDIO_ICON_NONE;
    t.pictureRefused = false;
    // The tile keeps its picture for repaints, but not in the library's hands.
    std::lock_guard<std::mutex> lock(t.pictureLock);
    if (!t.held.IsEmpty() && t.picture) {
        CopyToBuffer(t.view, t.picture.get(), kPictureBufferSize);
        const PictureKind path = t.view.path;
        t.view = ViewOfBuffer(t.picture.get(), t.view.width, t.view.height, t.view.kind);
        t.view.path = path;
    }
    t.held.Reset();
}

// ---------------------------------------------------------------- the display tick

void CDisplayDlg::MarkChanged(int channel)
{
    // Only the first change after a tick arms the next one, so a stream of
    // pictures costs one wake-up of the UI thread per tick, not one per picture.
    if (m_changedMask.fetch_or(std::uint16_t(1u << channel)) == 0 && !m_tickArmed.exchange(true))
        platform::PostCall(*this, [this] { ArmTick(); });
}

void CDisplayDlg::ArmTick()
{
    using namespace std::chrono;
    const auto since = duration_cast<milliseconds>(steady_clock::now() - m_lastTick).count();
    m_tick.start(int(std::clamp<long long>(kTickMs - since, 0, kTickMs)));
}

std::uint64_t CDisplayDlg::NoteArrival(int channel, bool backlog, bool newStream)
{
    if (!ValidChannel(channel))
        return 0;
    m_liveBacklog.store(backlog, std::memory_order_relaxed);
    // One thread feeds the channels: their arrivals are noted in order.
    Tile& t = m_tiles[channel];
    const auto now = m_now();
    const ArrivalPace::Arrival a = t.pace.Note(now, newStream);
    const auto ticks = [](std::chrono::milliseconds d) { return std::chrono::steady_clock::duration(d).count(); };
    const std::int64_t at = now.time_since_epoch().count();
    const std::int64_t last = m_lastArrivalAt.exchange(at, std::memory_order_relaxed);
    if (last != 0 && at - last >= ticks(kStallSilence))
        m_resumedAt.store(at, std::memory_order_relaxed);
    t.lastArrivalAt.store(at, std::memory_order_relaxed);
    const auto endBurst = [&t] {
        t.burstEnd.store(0, std::memory_order_relaxed);
        t.burstComing.store(false, std::memory_order_relaxed);
    };
    // The stall rules judge one live stream: nothing carries over into a new
    // one, and pictures outside live view (a playback's steps) are no burst.
    if (newStream || m_nDisplayMode.load() != DISPLAY_LIVE) {
        endBurst();
        return a.number;
    }
    const bool stallsHead = at - m_resumedAt.load(std::memory_order_relaxed) < ticks(kGapSettle)
                            && a.cadence > a.cadence.zero()
                            && a.interval >= std::max<ArrivalPace::Duration>(ArrivalPace::kGapIntervals * a.cadence,
                                                                             kStallSilence);
    if (stallsHead) {
        // Perhaps the head of a burst: it and the pictures the silence held
        // back at the cadence. Nothing is held for it until the burst comes.
        endBurst();
        t.burstEnd.store(a.number + std::uint64_t(a.interval / a.cadence) - 1, std::memory_order_relaxed);
        t.burstHeadAt = at;
    } else if (const std::uint64_t end = t.burstEnd.load(std::memory_order_relaxed); end != 0) {
        // Delivered with the one before, as a burst's pictures are: within
        // half an interval, and sooner than a burst's end is judged (slow
        // streams' jitter is not taken for one).
        const bool atOnce = 2 * a.interval < a.cadence && a.interval < kGapSettle;
        if (atOnce)
            t.burstComing.store(true, std::memory_order_relaxed);
        // No burst after all (the stream went on at its pace, or slower), the
        // burst complete, or the stream going on at its cadence after it.
        if (!t.burstComing.load(std::memory_order_relaxed) || a.number >= end
            || (!atOnce && at - t.burstHeadAt >= ticks(kGapSettle)))
            endBurst();
    }
    return a.number;
}

std::uint64_t CDisplayDlg::PaintBehindLimit(int channel)
{
    return ValidChannel(channel) ? BehindLimit(m_tiles[channel]) : 1;
}

std::uint64_t CDisplayDlg::BehindLimit(const Tile& t)
{
    const auto cadence = t.pace.Cadence();
    if (cadence <= cadence.zero())
        return 1;
    const auto fits = std::uint64_t(std::chrono::steady_clock::duration(kPaintBehindSpan) / cadence);
    return std::clamp<std::uint64_t>(fits, 1, kPaintBehindMost);
}

bool CDisplayDlg::HoldBack(Tile& t)
{
    const std::uint64_t picture = t.shownArrival;
    if (picture == 0 || picture == t.paintedArrival) {
        t.heldSince.reset();
        return false;
    }
    const auto now = m_now();
    // A burst that stopped coming short of its end is over: its newest is painted.
    const std::int64_t quiet = now.time_since_epoch().count() - t.lastArrivalAt.load(std::memory_order_relaxed);
    const bool inBurst = t.burstComing.load(std::memory_order_relaxed)
                         && t.burstEnd.load(std::memory_order_relaxed) != 0
                         && quiet < std::chrono::steady_clock::duration(kGapSettle).count();
    const bool settled = !inBurst && !m_liveBacklog.load(std::memory_order_relaxed);
    if (settled && t.pace.Count() - picture <= BehindLimit(t)) {
        t.heldSince.reset();
        return false;
    }
    if (!t.heldSince)
        t.heldSince = now;
    if (now - *t.heldSince < m_paintHoldLimit)
        return true;
    t.heldSince.reset();
    return false;
}

void CDisplayDlg::OnDisplayTick()
{
    m_lastTick = std::chrono::steady_clock::now();
    m_tickArmed = false; // before the mask is taken: a change after it arms the next tick
    // Tiles held back at the last paint are looked at again.
    const std::uint16_t channels = m_changedMask.exchange(0) | std::exchange(m_heldMask, 0);
    QRegion region;
    {
        std::lock_guard<std::mutex> lock(m_layoutLock);
        for (int c = 0; c < kDisplayChannels; ++c)
            if ((channels >> c) & 1) {
                const TileRect r = m_layout.ChannelRect(c);
                if (!r.IsEmpty())
                    region += ToQRect(r);
            }
    }
    if (!region.isEmpty()) {
        m_tickRegion += region;
        update(region);
    }
}

void CDisplayDlg::RequestRepaintAll()
{
    if (QThread::currentThread() == thread()) {
        update();
        return;
    }
    if (!m_repaintAllPending.exchange(true))
        platform::PostCall(*this, [this] {
            m_repaintAllPending = false;
            update();
        });
}

// ---------------------------------------------------------------- painting

void CDisplayDlg::paintEvent(QPaintEvent* e)
{
    m_paintRegion = e->region();
    // Tile pictures are made in the backing store's own 32-bit format, so
    // painting one is a plain copy.
    if (QBackingStore* store = backingStore())
        if (auto* image = dynamic_cast<QImage*>(store->paintDevice()))
            m_tileFormat = int(TileImageFormat(image->format()));
    platform::Window::paintEvent(e);
    PaintInteraction(e);
}

bool CDisplayDlg::OnEraseBkgnd(platform::Dc& dc)
{
    // Only what no tile covers: every tile of the page paints all its pixels.
    QPainter* p = dc.Painter();
    if (!p)
        return true;
    const CDisplayLayout layout = LayoutSnapshot();
    const QRegion& gaps = Gaps(layout);
    // A tick repaints tiles only: nothing between them to fill then.
    if (!m_paintRegion.isEmpty() && !m_paintRegion.intersects(gaps))
        return true;
    for (const QRect& r : m_paintRegion.isEmpty() ? gaps : gaps.intersected(m_paintRegion))
        FillTile(*p, r);
    return true;
}

const QRegion& CDisplayDlg::Gaps(const CDisplayLayout& layout)
{
    // Unused places hold null rectangles, which take nothing away.
    std::array<QRect, kDisplayChannels> tiles{};
    std::size_t n = 0;
    for (const CDisplayLayout::PaintStep& step : layout.PaintSteps())
        tiles[n++] = ToQRect(layout.PositionRect(step.position));
    if (tiles != m_gapsTiles || size() != m_gapsSize) {
        m_gaps = QRegion(rect());
        for (const QRect& r : tiles)
            if (!r.isEmpty())
                m_gaps -= r;
        m_gapsTiles = tiles;
        m_gapsSize = size();
    }
    return m_gaps;
}

void CDisplayDlg::FillTile(QPainter& p, const QRect& r)
{
    // A rectangular clip keeps the fill on the painter's plain path.
    p.save();
    p.setClipRect(r, Qt::IntersectClip);
    p.fillRect(r, QColor(ToRgb(m_background)));
    p.restore();
}

void CDisplayDlg::OnPaint(platform::Dc& dc)
{
    QPainter* p = dc.Painter();
    if (!p)
        return;
    const CDisplayLayout layout = LayoutSnapshot();
    const DisplayLinkState link = m_pHost ? m_pHost->GetLinkState() : DisplayLinkState{};
    const QRegion clip = m_paintRegion.isEmpty() ? QRegion(rect()) : m_paintRegion;
    // Only a paint the ticks asked for alone may leave a tile as it is (the
    // window keeps what was painted there); any other repaints every tile.
    const bool ticksOnly = !m_paintRegion.isEmpty() && m_paintRegion.subtracted(m_tickRegion).isEmpty();
    m_tickRegion = QRegion();
    for (const CDisplayLayout::PaintStep& step : layout.PaintSteps()) {
        const TileRect r = layout.PositionRect(step.position);
        if (r.IsEmpty() || !clip.intersects(ToQRect(r)))
            continue;
        // Each tile under a rectangular clip of its own: inside it a picture
        // is a plain copy, whatever shape the region being painted has (the
        // region itself still clips, as the system's clip).
        p->setClipRect(ToQRect(r), Qt::ReplaceClip);
        if (step.emptyPlace) {
            FillTile(*p, ToQRect(r));
            const int c = layout.ChannelAt(step.position);
            std::lock_guard<std::mutex> lock(m_tiles[c].lock);
            DrawIdleTile(*p, c, r);
        } else {
            PaintPosition(*p, layout, link, step.position, ticksOnly);
        }
    }
    p->setClipping(false);
    m_paintRegion = QRegion();
    if (m_heldMask != 0 && !m_tickArmed.exchange(true))
        ArmTick();
}

void CDisplayDlg::PaintPosition(QPainter& p, const CDisplayLayout& layout, const DisplayLinkState& link, int pos,
                                 bool mayHold)
{
    const TileRect r = layout.PositionRect(pos);
    const int c = layout.ChannelAt(pos);
    if (!ValidChannel(c)) {
        FillTile(p, ToQRect(r));
        return;
    }
    Tile& t = m_tiles[c];
    std::lock_guard<std::mutex> lock(t.lock);
    const TilePicture picture = layout.DecidePicture(pos, t.hidden, link);
    // A stored picture covers its whole tile; anything else is drawn over the
    // background.
    if (picture == TilePicture::Stored) {
        switch (RedrawChannel(p, t, c, r, mayHold)) {
        case Redraw::Painted: DrawQuietNotice(p, t, r); return;
        case Redraw::Held: m_heldMask |= std::uint16_t(1u << c); return;
        case Redraw::Missing: break;
        }
    }
    FillTile(p, ToQRect(r));
    switch (picture) {
    case TilePicture::Stored: break;
    case TilePicture::VideoLoss: DrawVideoLossTile(p, c, r); break;
    case TilePicture::Hidden: DrawHiddenTile(p, c, r); break;
    case TilePicture::Idle:
        DrawIdleTile(p, c, r);
        if (t.pictureRefused && (link.live || link.playback)) {
            std::lock_guard<std::mutex> text(m_textLock);
            DrawPictureRefusedText(p, m_font.QtFont(), r.left, r.top, c, m_nOverlayMode);
        }
        DrawQuietNotice(p, t, r);
        break;
    }
}

void CDisplayDlg::DrawQuietNotice(QPainter& p, const Tile& t, const TileRect& rect)
{
    // In every overlay mode: a frozen picture must not pass for a live one.
    if (!t.quiet || m_nDisplayMode != DISPLAY_LIVE)
        return;
    std::lock_guard<std::mutex> lock(m_textLock);
    DrawTileNotice(p, m_font.QtFont(), rect.left, rect.top, rect.Width(), rect.Height(), m_quietText);
}

bool CDisplayDlg::RefreshShown(Tile& t, int w, int h)
{
    if (t.shownGeneration == t.generation.load() && t.shown.width() == w && t.shown.height() == h
        && t.shown.format() == TileFormat())
        return true;
    // The tile changed size or page since its picture was made, or its
    // decoder did not scale the newest one: scale the stored picture again.
    std::lock_guard<std::mutex> lock(t.pictureLock);
    if (t.generation.load() == 0)
        return false;
    const bool ok = m_uiScaler.Scale(t.view, t.fields, w, h, TileFormat(), t.shown);
    t.shownGeneration = ok ? t.generation.load() : ~0ull;
    t.shownArrival = t.viewArrival;
    return ok;
}

void CDisplayDlg::WaitForPaint(int channel, std::uint64_t arrival, std::chrono::milliseconds cap)
{
    if (!ValidChannel(channel) || arrival < 2)
        return;
    {
        std::lock_guard<std::mutex> lock(m_layoutLock);
        if (!m_layout.IsShownAndActive(m_layout.PositionOf(channel)))
            return; // never painted while off the page
    }
    Tile& t = m_tiles[channel];
    std::unique_lock<std::mutex> lock(t.lock);
    t.painted.wait_for(lock, cap, [&] {
        return t.shownArrival != arrival - 1 || t.paintedArrival == t.shownArrival || t.heldSince.has_value();
    });
}

CDisplayDlg::Redraw CDisplayDlg::RedrawChannel(QPainter& p, Tile& t, int channel, const TileRect& rect, bool mayHold)
{
    // Only a tile on the page whose channel is active shows its picture.
    {
        std::lock_guard<std::mutex> lock(m_layoutLock);
        if (!m_layout.IsShownAndActive(m_layout.PositionOf(channel)))
            return Redraw::Missing;
    }
    if (!RefreshShown(t, rect.Width(), rect.Height()))
        return Redraw::Missing;
    if (mayHold && HoldBack(t)) {
        t.painted.notify_all(); // a decoder waiting for this paint goes on
        return Redraw::Held;
    }
    p.drawImage(QPoint(rect.left, rect.top), t.shown);
    t.paintedArrival = t.shownArrival;
    t.painted.notify_all();
    DrawTileOverlays(p, t, channel, rect);
    OnTilePainted(channel, t.shownArrival);
    return Redraw::Painted;
}

void CDisplayDlg::GetTileTexts(int channel, QString* title, QString* status)
{
    if (!ValidChannel(channel))
        return;
    int size[2];
    GetTileSize(size, channel);
    Tile& t = m_tiles[channel];
    std::lock_guard<std::mutex> lock(t.lock);
    if (title)
        *title = TileTitle(t, channel, size[0]);
    if (status)
        *status = DecodeCaption(t.status.data(), t.status.size());
}

QString CDisplayDlg::TileTitle(Tile& t, int channel, int tileWidth)
{
    if (t.titleForm == TitleForm::None)
        return QString();
    if (!t.fittedValid || t.fittedSource != t.caption || t.fittedWidth != tileWidth) {
        char caption[kCaptionBytes];
        CopyBoundedText(caption, sizeof caption, t.caption.data(), t.caption.size());
        FitCaption(channel, tileWidth, caption, sizeof caption);
        t.fitted = caption;
        t.fittedSource = t.caption;
        t.fittedWidth = tileWidth;
        t.fittedValid = true;
        t.titleValid = false;
    }
    const int shownWidth = ShownPictureWidth(t.width);
    if (!t.titleValid || t.titleMadeForm != t.titleForm || t.titleMadeWidth != shownWidth
        || t.titleMadeHeight != t.height) {
        std::string title = t.fitted;
        if (t.titleForm == TitleForm::CaptionAndSize)
            title += " " + std::to_string(shownWidth) + "x" + std::to_string(t.height);
        t.title = DecodeCaption(title.data(), title.size());
        t.titleMadeForm = t.titleForm;
        t.titleMadeWidth = shownWidth;
        t.titleMadeHeight = t.height;
        t.titleValid = true;
    }
    return t.title;
}

void CDisplayDlg::DrawTileOverlays(QPainter& p, Tile& t, int channel, const TileRect& rect)
{
    const int overlay = m_nOverlayMode;
    const int mode = m_nDisplayMode;
    const int x = rect.left, y = rect.top, w = rect.Width(), h = rect.Height();
    // (The painter is clipped to the tile by the caller.)
    if (overlay == 0 || overlay == 1) {
        {
            // Drawn again only when they change; the caption is fitted
            // before the text lock is taken.
            const QString title = TileTitle(t, channel, w);
            const qreal ratio = p.device() ? p.device()->devicePixelRatio() : 1.0;
            if (t.statusShown != t.status) {
                t.statusString = DecodeCaption(t.status.data(), t.status.size());
                t.statusShown = t.status;
            }
            std::lock_guard<std::mutex> lock(m_textLock);
            t.titleText.Update(m_font.QtFont(), m_fontGeneration, ratio, title, ToRgb(t.titleColour));
            t.statusText.Update(m_font.QtFont(), m_fontGeneration, ratio, t.statusString, ToRgb(t.statusColour));
            DrawTileTexts(p, m_nFontHeight, x, y, h, overlay, t.titleText, t.statusText);
        }
        if (overlay == 0) {
            const int audio = t.audioState;
            if (m_pHost && m_pHost->HasAudioDevice() && (audio == 0 || audio == 1))
                DrawTileIcon(p, audio == 0 ? m_icons.speakerHeard : m_icons.speakerAudio, x + m_nAudioIconX,
                             m_nAudioIconTop ? y + 3 : y + h - 18);
            const int speedY = m_nSpeedIconTop ? y + 3 : y + h - 18;
            if (mode == DISPLAY_LIVE) {
                if (m_pHost && m_pHost->GetLinkState().connected && m_pHost->GetPtzChannel() == channel) {
                    const int ptz = m_pHost->GetPtzState();
                    if (ptz == 1 || ptz == 2)
                        DrawTileIcon(p, ptz == 2 ? m_icons.ptzYes : m_icons.ptzNo, x + kPtzIconOffset, y + h - 18);
                }
            } else if (mode == DISPLAY_REMOTE_PLAY) {
                if (w > 190 && m_pHost)
                    DrawSpeedIcon(p, m_icons, m_pHost->GetSpeedState(mode), x + m_nSpeedIconX, speedY);
            } else if (mode == DISPLAY_LOCAL_PLAY) {
                if (w > 190 && m_pHost)
                    DrawSpeedIcon(p, m_icons, m_pHost->GetSpeedState(mode), x + m_nSpeedIconX, speedY);
                const int wm = t.watermarkStatus;
                if (w > 240 && wm >= 0 && wm <= 2)
                    DrawTileIcon(p, wm == 0 ? m_icons.watermarkNone : m_icons.watermarkChecked,
                                 x + m_nWatermarkIconX, y + h - 18);
            }
        }
        // On the YUV path the warning belongs to the overlays.
        if (m_bDirectDrawOn && mode == DISPLAY_LOCAL_PLAY && t.watermarkStatus == 2)
            DrawTamperWarning(p, x, y, w, h, m_tamperText);
    }
    // On the RGB path it is drawn in every overlay mode.
    if (!m_bDirectDrawOn && mode == DISPLAY_LOCAL_PLAY && t.watermarkStatus == 2)
        DrawTamperWarning(p, x, y, w, h, m_tamperText);
}

void CDisplayDlg::DrawSubstitute(QPainter& p, const TileRect& rect, const QImage& picture)
{
    if (picture.isNull() || rect.IsEmpty())
        return;
    // Scaled once per tile size and path, then painted as a plain copy.
    const bool yuv = m_bDirectDrawOn;
    const auto key = std::make_tuple(picture.cacheKey(), rect.Width(), rect.Height(), yuv);
    auto it = m_substitutes.find(key);
    if (it == m_substitutes.end()) {
        if (m_substitutes.size() > 64)
            m_substitutes.clear();
        QImage scaled;
        // The YUV path shows the picture without its frame.
        const QRect src = yuv ? QRect(12, 12, picture.width() - 24, picture.height() - 20) : picture.rect();
        if (src.width() > 0 && src.height() > 0)
            scaled = picture.copy(src)
                         .scaled(rect.Width(), rect.Height(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
                         .convertToFormat(TileFormat());
        it = m_substitutes.emplace(key, std::move(scaled)).first;
    }
    if (!it->second.isNull())
        p.drawImage(QPoint(rect.left, rect.top), it->second);
}

void CDisplayDlg::DrawIdleTile(QPainter& p, int, const TileRect& rect)
{
    DrawSubstitute(p, rect, m_idlePicture);
}

void CDisplayDlg::DrawVideoLossTile(QPainter& p, int channel, const TileRect& rect)
{
    DrawSubstitute(p, rect, m_lossPicture);
    const int overlay = m_nOverlayMode;
    if ((overlay == 0 || overlay == 1) && m_pHost && m_pHost->GetCameraPresence(channel) == 1) {
        std::lock_guard<std::mutex> lock(m_textLock);
        DrawVideoLossText(p, m_font.QtFont(), rect.left, rect.top, channel, overlay);
    }
}

void CDisplayDlg::DrawHiddenTile(QPainter& p, int, const TileRect& rect)
{
    DrawSubstitute(p, rect, m_hiddenPicture);
}

void CDisplayDlg::OnTimer(unsigned id)
{
    if (id != TIMER_FPS) {
        platform::Dialog::OnTimer(id);
        return;
    }
    for (Tile& t : m_tiles)
        t.fps = CDisplayLayout::FramesPerSecond(t.frames.exchange(0));
    if (m_pHost)
        m_pHost->OnFpsTick();
}
