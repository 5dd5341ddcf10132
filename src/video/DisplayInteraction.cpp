// CDisplayDlg as the operator handles it: tiles dragged onto one another,
// the double click into single view and back, full screen with the layout
// bar, and the copies of the shown pictures that Save hands to the snapshot
// savers. Everything here runs on the UI thread; the painting that draws the
// drag image runs there too, so the drag state needs no lock of its own.
#include "video/DisplayDlg.h"

#include "ui/SplitBarDlg.h"
#include "video/DisplayHost.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace {

QRect ToQRect(const TileRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// The frame of the drag image and the tile frames drawn after a drop.
const QColor kDragFrame(150, 80, 80);
const QColor kTileFrame(150, 150, 150);
// A press that moves further than this counts as moved.
constexpr int kMoveSlop = 2;

// The layout each button of the layout bar selects (400 to 408).
constexpr int kBarLayouts[9] = {0, 1, 2, 3, 5, 6, 7, 13, 14};

bool IsLeaveKey(unsigned vk) { return vk == platform::VK_RETURN || vk == platform::VK_ESCAPE; }

} // namespace

// ---------------------------------------------------------------- drag and drop

int CDisplayDlg::ActiveTileAt(const QPoint& pt)
{
    std::lock_guard<std::mutex> lock(m_layoutLock);
    for (int pos = 0; pos < kDisplayChannels; ++pos)
        if (m_layout.IsShownAndActive(pos) && m_layout.PositionRect(pos).Contains(pt.x(), pt.y()))
            return pos;
    return -1;
}

void CDisplayDlg::OnLButtonDown(unsigned, const QPoint& pt)
{
    int mode = 0;
    GetLayout(&mode, nullptr);
    if (mode == 0 || (m_pHost && m_pHost->IsPtzDomeMenuOpen()))
        return;
    m_drag.down = pt;
    m_drag.moved = false;
    m_drag.position = ActiveTileAt(pt);
    if (m_drag.position < 0) {
        setCursor(Qt::ForbiddenCursor);
        return;
    }
    BeginDrag(m_drag.position, pt);
}

void CDisplayDlg::BeginDrag(int position, const QPoint& pt)
{
    TileRect tile;
    {
        std::lock_guard<std::mutex> lock(m_layoutLock);
        tile = m_layout.PositionRect(position);
    }
    // The tile shrunk by one pixel on each side: a frame, and the tile as it
    // is on screen inside it.
    const QRect r = ToQRect(tile).adjusted(1, 1, -1, -1);
    if (r.width() < 3 || r.height() < 3)
        return;
    const QImage shown = grab(ToQRect(tile)).toImage();
    QImage image(r.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    {
        QPainter p(&image);
        p.setPen(QPen(kDragFrame, 4));
        p.drawRect(QRect(QPoint(0, 0), r.size()));
        p.drawImage(QRect(1, 1, r.width() - 2, r.height() - 2), shown);
    }
    // Black is the see-through colour of the drag image.
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == 0)
                line[x] = 0;
    }
    m_drag.image = image;
    m_drag.hotSpot = pt - r.topLeft();
    m_drag.imagePos = r.topLeft();
    m_drag.dragging = true;
    setCursor(Qt::PointingHandCursor);
    update(DragImageRect());
}

void CDisplayDlg::OnMouseMove(unsigned, const QPoint& pt)
{
    if (std::abs(pt.x() - m_drag.down.x()) > kMoveSlop || std::abs(pt.y() - m_drag.down.y()) > kMoveSlop)
        m_drag.moved = true;
    if (m_drag.dragging) {
        const QRect before = DragImageRect();
        m_drag.imagePos = pt - m_drag.hotSpot;
        update(before.united(DragImageRect()));
        return;
    }
    if (m_bFullScreen && m_pSplitBar) {
        // The bar-sized strip at the middle of the bottom edge calls the bar.
        const int w = m_rcSplitBar.width(), h = m_rcSplitBar.height();
        const QRect strip((width() - w) / 2, height() - h, w, h);
        if (strip.contains(pt))
            PostMessage(WM_SHOW_SPLITBAR, 1, 0);
    }
}

void CDisplayDlg::OnLButtonUp(unsigned, const QPoint& pt)
{
    unsetCursor();
    if (!m_drag.dragging || (m_pHost && m_pHost->IsPtzDomeMenuOpen()))
        return;
    EndDrag(pt);
}

void CDisplayDlg::EndDrag(const QPoint& pt)
{
    if (std::abs(pt.x() - m_drag.down.x()) > kMoveSlop || std::abs(pt.y() - m_drag.down.y()) > kMoveSlop)
        m_drag.moved = true;
    m_drag.dragging = false;
    const QRect image = DragImageRect();
    // The drop point is the middle of the drag image.
    const QPoint drop = pt + QPoint(image.width() / 2, image.height() / 2) - m_drag.hotSpot;
    m_drag.image = QImage();
    update(image);

    const int from = m_drag.position;
    const int to = ActiveTileAt(drop);
    if (to < 0 || from < 0)
        return; // dropped outside every active tile: nothing changes
    SwapPositions(from, to);
    if (to == from && m_pHost) {
        // A tile dropped onto itself picks its channel for PTZ.
        const DisplayLinkState link = m_pHost->GetLinkState();
        const int channel = GetChannelAt(to);
        if (link.connected && link.live && m_pHost->IsPtzPanelOpen() && m_pHost->GetPtzChannel() != channel) {
            m_pHost->ResetPtzState();
            m_pHost->SelectPtzChannel(channel);
        }
    }
    m_bTileFramesPending = true;
    update();
}

// ---------------------------------------------------------------- painting over the tiles

void CDisplayDlg::PaintInteraction(QPaintEvent* e)
{
    if (!m_drag.dragging && !m_bTileFramesPending)
        return;
    QPainter p(this);
    p.setClipRegion(e->region());
    if (m_bTileFramesPending) {
        m_bTileFramesPending = false;
        DrawTileFrames(p);
    }
    // Opaque, but for its black see-through pixels.
    if (m_drag.dragging && !m_drag.image.isNull())
        p.drawImage(m_drag.imagePos, m_drag.image);
}

void CDisplayDlg::DrawTileFrames(QPainter& p)
{
    const CDisplayLayout layout = LayoutSnapshot();
    const int places = CDisplayLayout::TilesPerPage(layout.Mode());
    p.save();
    p.setPen(QPen(kTileFrame, 2));
    p.setBrush(Qt::NoBrush);
    for (int place = 0; place < places; ++place) {
        const TileRect r = layout.PlaceRect(layout.Mode(), place);
        if (!r.IsEmpty())
            p.drawRect(QRect(r.left - 1, r.top - 1, r.Width() + 3, r.Height() + 3));
    }
    p.restore();
}

// ---------------------------------------------------------------- single view

void CDisplayDlg::OnLButtonDblClk(unsigned, const QPoint&)
{
    if (m_pHost && m_pHost->IsPtzDomeMenuOpen())
        return;
    if (m_bDblClkReturn) {
        CDisplayLayout snapshot;
        {
            std::lock_guard<std::mutex> lock(m_layoutLock);
            m_layout.RestoreLayout(m_nSavedLayout, m_nSavedPage);
            snapshot = m_layout;
        }
        m_bDblClkReturn = false;
        if (m_pHost) {
            m_pHost->SetLayoutButtons(snapshot.Mode());
            m_pHost->SetChannelButtons(-1);
        }
        AfterPageChange(snapshot);
        if (m_pHost)
            m_pHost->ResendShownChannels();
    } else {
        int mode = 0;
        GetLayout(&mode, nullptr);
        // The tile the first click of the double click found.
        const int channel = m_drag.position >= 0 ? GetChannelAt(m_drag.position) : -1;
        if (channel >= 0 && mode != 0) {
            m_nSavedLayout = mode;
            m_nSavedPage = GetPage();
            if (m_pHost)
                m_pHost->ShowChannel(channel, true);
            m_bDblClkReturn = true;
            if (m_pHost)
                m_pHost->ResendShownChannels();
        }
    }
    SetKeepPage(false);
}

// ---------------------------------------------------------------- full screen

void CDisplayDlg::SetMonitors(const std::vector<platform::MonitorInfo>& monitors)
{
    m_monitors.assign(monitors.begin(), monitors.begin() + std::ptrdiff_t(std::min<std::size_t>(monitors.size(), 4)));
}

QRect CDisplayDlg::MonitorRect(int index) const
{
    // A monitor that is not there means the first one.
    if (index < 0 || index >= int(m_monitors.size()))
        index = 0;
    if (!m_monitors.empty())
        return m_monitors[std::size_t(index)].monitor.ToQRect();
    // No monitor was handed over: the screen the window is on.
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect();
}

void CDisplayDlg::EnterFullScreen(int index)
{
    if (m_bFullScreen)
        return;
    const QRect area = MonitorRect(index);
    if (area.isEmpty())
        return;
    m_rcEmbedded = geometry();
    m_pEmbedParent = parentWidget();
    hide();
    setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
    ModifyStyle(platform::WS_CHILD, platform::WS_POPUP);

    m_pSplitBar = new CSplitBarDlg(this);
    m_pSplitBar->Create(this);
    m_pSplitBar->MoveWindow(0, 0, CSplitBarDlg::kWidth, CSplitBarDlg::kHeight);
    m_pSplitBar->ShowWindow(platform::SW_SHOW);
    m_rcSplitBar = m_pSplitBar->GetClientRect().ToQRect();
    m_pSplitBar->PlaceAtBottom(area.left(), area.top(), area.right() + 1, area.bottom() + 1, kSplitBarAlpha);

    SetLayoutRects(area.left(), area.top(), area.right() + 1, area.bottom() + 1, m_nBorder, m_background);
    // Window managers keep their panels off a window in this state.
    setWindowState(windowState() | Qt::WindowFullScreen);
    m_bFullScreen = true;
    raise();
    activateWindow();
    SetFocus();
}

void CDisplayDlg::ExitFullScreen()
{
    if (!m_bFullScreen)
        return;
    if (m_pSplitBar) {
        m_pSplitBar->DestroyWindow();
        m_pSplitBar->deleteLater();
        m_pSplitBar = nullptr;
    }
    m_drag = DragState();
    unsetCursor();
    hide();
    setWindowState(windowState() & ~Qt::WindowFullScreen);
    setParent(m_pEmbedParent, Qt::Widget);
    ModifyStyle(platform::WS_POPUP, platform::WS_CHILD);
    m_bFullScreen = false;
    const QRect r = m_rcEmbedded;
    SetLayoutRects(r.left(), r.top(), r.right() + 1, r.bottom() + 1, 1, m_background);
    if (m_pHost)
        m_pHost->OnFullScreenLeft();
}

void CDisplayDlg::OnSize(int cx, int cy)
{
    // A window manager may size the full-screen window itself: the tiles follow.
    if (!m_bFullScreen)
        return;
    {
        std::lock_guard<std::mutex> lock(m_layoutLock);
        if (m_layout.Width() == cx && m_layout.Height() == cy)
            return;
        m_layout.SetLayoutRects(cx, cy, m_nBorder);
    }
    RequestRepaintAll();
}

void CDisplayDlg::OnSplitBarCommand(int id)
{
    const int index = id - CSplitBarDlg::IDC_FIRST;
    if (index >= 0 && index < 9) {
        if (m_pHost)
            m_pHost->SetLayout(kBarLayouts[index]);
        // The click went to the bar: the keys come back here.
        activateWindow();
        SetFocus();
    } else {
        ExitFullScreen();
    }
}

platform::LRESULT CDisplayDlg::OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l)
{
    switch (msg) {
    case WM_SPLITBAR_COMMAND:
        OnSplitBarCommand(int(w));
        return 0;
    case WM_SHOW_SPLITBAR:
        if (w == 1 && m_pSplitBar) {
            m_pSplitBar->ShowBar(true);
            SetFocus();
        }
        return 0;
    default:
        return platform::Dialog::OnMessage(msg, w, l);
    }
}

void CDisplayDlg::OnRButtonUp(unsigned, const QPoint&) { ExitFullScreen(); }

bool CDisplayDlg::OnKeyDown(unsigned vk, bool sysKey)
{
    if (sysKey && vk == platform::VK_F4)
        return true; // swallowed
    if (!sysKey && IsLeaveKey(vk) && m_bFullScreen) {
        ExitFullScreen();
        return true;
    }
    return false;
}

void CDisplayDlg::keyReleaseEvent(QKeyEvent* e)
{
    const unsigned vk = platform::VirtualKeyFromQt(e->key(), e->modifiers());
    if (IsLeaveKey(vk) && m_bFullScreen) {
        ExitFullScreen();
        e->accept();
        return;
    }
    platform::Dialog::keyReleaseEvent(e);
}

// ---------------------------------------------------------------- Save

bool CDisplayDlg::CopyPictureForSave(int channel, SavedPicture& out)
{
    if (!ValidChannel(channel))
        return false;
    Tile& t = m_tiles[channel];
    std::vector<std::uint8_t> raw;
    PictureKind kind;
    int w, h;
    FieldShow fields;
    {
        // Under the lock the decoder writes under, so the copy is one picture.
        std::lock_guard<std::mutex> lock(t.pictureLock);
        const PictureView& v = t.view;
        kind = v.kind;
        w = v.width;
        h = v.height;
        fields = t.fields;
        if (t.generation.load() == 0 || v.IsNull() || !IsDrawablePictureSize(w, h, kind == PictureKind::Yuv))
            return false;
        raw.resize(kind == PictureKind::Yuv ? YuvPictureBytes(w, h) : RgbPictureBytes(w, h));
        CopyToBuffer(v, raw.data(), raw.size());
    }
    // Made whole as the tile shows it: fields woven (or one doubled), RGB bottom-up.
    out.channel = channel;
    out.width = w;
    out.height = h;
    out.time = t.time.load();
    out.yuv = kind == PictureKind::Yuv;
    out.picture.resize(raw.size());
    if (out.yuv) {
        if (IsFieldPicture(h))
            WeaveYuvFieldsTo(out.picture.data(), raw.data(), w, h, fields);
        else
            out.picture = raw;
    } else {
        FlipRgbPictureTo(out.picture.data(), raw.data(), w, h);
        if (fields == FieldShow::SecondFieldDoubled)
            DoubleFieldLines(out.picture.data(), w, h);
    }
    return true;
}

bool CDisplayDlg::SaveShownChannels()
{
    if (!m_pHost)
        return false;
    std::vector<SavedPicture> pictures;
    const CDisplayLayout layout = LayoutSnapshot();
    for (int channel = 0; channel < kDisplayChannels; ++channel) {
        SavedPicture p;
        if (layout.IsShownAndActive(layout.PositionOf(channel)) && CopyPictureForSave(channel, p))
            pictures.push_back(std::move(p));
    }
    std::vector<int> channels;
    for (const SavedPicture& p : pictures)
        channels.push_back(p.channel);
    std::string name;
    if (!m_pHost->AskSnapshotName(&name, channels))
        return false;
    for (SavedPicture& p : pictures)
        m_pHost->StartSnapshotSaver(std::move(p), name);
    return true;
}
