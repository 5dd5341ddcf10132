/*
 * Implements the base page of the local search window and the list page that the event and file
 * pages build on, plus free helpers for the playlist check, date-time text and row text. A page is
 * created through Create, which stores the window before the base creation; OnDestroy reports the
 * page's end back to the window. The list page turns list notifications into OnRowSelected calls
 * and Play clicks into OnPlay, both left to subclasses, which then call PlayAndClose. PlayAndClose
 * applies the Play rule through ReadyToPlayFrom, posts the play request, rewrites the host's
 * resume state and closes the window.
 */
#include "local/LocalSearchPage.h"

#include "local/LocalSearchDlg.h"
#include "media/TimeHelpers.h"
#include "platform/ListView.h"
#include "platform/Resources.h"

using namespace platform;

namespace {

constexpr unsigned kPlayBitmap = 2258;
constexpr unsigned kPlayText = 5563;
constexpr COLORREF kListText = 0x783C3C;

} // namespace

// ---------------------------------------------------------------------------
// CLocalSearchPage

CLocalSearchPage::CLocalSearchPage(const DialogTemplate* tpl, unsigned background, bool stretch)
    : CSkinnedPage(tpl, background, stretch)
{
}

bool CLocalSearchPage::Create(CLocalSearchDlg* frame)
{
    m_pFrame = frame;
    SetAutoDelete(true);
    return Dialog::Create(frame);
}

LocalSearchHost* CLocalSearchPage::Host() const { return m_pFrame ? m_pFrame->Host() : nullptr; }

QString CLocalSearchPage::Text(unsigned id) { return Resources::Instance().LoadString(id); }

void CLocalSearchPage::OnDestroy()
{
    if (m_pFrame)
        m_pFrame->OnChildDestroyed(this);
    Dialog::OnDestroy();
}

void CLocalSearchPage::SetupCaption(CSkinLabel& label, const QString& text, COLORREF colour, int x, int y, int cx,
                                    int cy)
{
    label.SetTextStyle(colour, colour, 0, false, true, 9, QStringLiteral("Arial Bold"));
    label.SetText(text);
    label.MoveWindow(x, y, cx, cy);
}

// Playback counts as running only when the host says so and the playlist has a current item. If it
// runs and its list ends at or before t, the result is false and playback goes on; otherwise
// StopLocalPlayback is called, even when nothing runs, and the result is true.
bool CLocalSearchPage::ReadyToPlayFrom(std::uint32_t t)
{
    LocalSearchHost* host = Host();
    if (!host)
        return false;
    const LocalPlaylist* list = host->GetPlaylist();
    const bool running = host->IsLocalPlayRunning() && list && list->Current();
    if (running && !PlaylistGoesOnAfter(list, t))
        return false;
    host->StopLocalPlayback();
    return true;
}

// ---------------------------------------------------------------------------
// Shared rules

bool PlaylistGoesOnAfter(const LocalPlaylist* list, std::uint32_t t)
{
    // A null list counts as not going on.
    if (!list)
        return false;
    // The linked items are walked, and one whose start or end is later than t is enough: with t =
    // 100, an item 50..120 gives true and an item 50..100 gives false.
    for (const LocalPlayItem* item = list->First(); item; item = item->pNext)
        if (item->tStart > t || item->tEnd > t)
            return true;
    return false;
}

QString LocalDateTimeText(std::uint32_t time, int dateFormat)
{
    // A format outside 0..2 returns an empty string before any conversion.
    if (dateFormat < 0 || dateFormat > 2)
        return QString();
    DvrDateTime t;
    GetTime_tToUsertime(time > 0x7FFFFFFFu ? 0 : static_cast<std::int32_t>(time), &t);
    return QString::fromStdString(FormatDvrDateTime(t, dateFormat));
}

// Cuts the UTF-8 form at 127 bytes. If byte 127, the first one dropped, is a continuation byte
// (10xxxxxx), the end moves back to the start of that character. Example: a two-byte character at
// bytes 126 and 127 makes end 126, so 126 bytes remain.
QString FitLocalListText(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() > 127) {
        qsizetype end = 127;
        while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
            --end;
        bytes.truncate(end);
    }
    return QString::fromUtf8(bytes);
}

// ---------------------------------------------------------------------------
// CLocalListPage

CLocalListPage::CLocalListPage(const DialogTemplate* tpl, unsigned background) : CLocalSearchPage(tpl, background) {}

void CLocalListPage::DoDataExchange()
{
    SubclassDlgItem(IDC_LIST, &m_list);
    SubclassDlgItem(IDC_PLAY, &m_btnPlay);
}

// Play keeps a fixed place whatever the list's top and height.
void CLocalListPage::SetupListAndPlay(int top, int height)
{
    m_list.SetStyle(3, kListText, true, 9, "Arial Bold");
    m_list.MoveWindow(2, top, 399, height);
    SetupTextButton(m_btnPlay, kPlayBitmap, kPlayText, 304, 396, 97, 22);
}

// Column 0 is deleted until none remain, because the indexes shift after each delete. Styles are
// OR-ed in, so repeated calls leave them unchanged.
void CLocalListPage::ResetColumns(std::initializer_list<int> widths)
{
    while (m_list.GetColumnCount() > 0)
        m_list.DeleteColumn(0);
    m_list.DeleteAllItems();
    m_list.SetTextColor(kListText);
    m_list.ModifyStyle(0, LVS_SINGLESEL | LVS_SHOWSELALWAYS);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_FLATSB);
    int col = 0;
    for (int w : widths)
        m_list.InsertColumn(col++, QString(), LVCFMT_LEFT, w);
}

// A row of -1, any row past the end or any row in an empty list is ignored. After EnsureVisible,
// the list is scrolled by the row's top so that the row comes to the top of the view.
void CLocalListPage::ShowResumedRow(int row)
{
    if (row < 0 || row >= m_list.GetItemCount())
        return;
    m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.EnsureVisible(row);
    Rect r;
    if (m_list.GetItemRect(row, &r))
        m_list.Scroll(r.top);
}

// With no host, Play stays enabled.
void CLocalListPage::EnablePlay()
{
    LocalSearchHost* host = Host();
    m_btnPlay.Enable(!host || !host->GetConnectionState().BlocksPlay());
}

// A change counts as a choice only when the state flags changed and the new state is exactly
// selected plus focused; a deselection or a focus-only change reports -1. Every list notification
// returns 0 without reaching the base handler.
LRESULT CLocalListPage::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    if (msg == WM_NOTIFY && int(w) == IDC_LIST && l) {
        const auto* nm = reinterpret_cast<const NMLISTVIEW*>(l);
        if (nm->code == LVN_ITEMCHANGED) {
            const bool chosen = (nm->uChanged & LVIF_STATE) && nm->uNewState == (LVIS_SELECTED | LVIS_FOCUSED);
            OnRowSelected(chosen ? nm->iItem : -1);
        }
        return 0;
    }
    return CLocalSearchPage::OnMessage(msg, w, l);
}

void CLocalListPage::OnCommand(int id, int code)
{
    if (code == BN_CLICKED && id == IDC_PLAY)
        OnPlay();
}

// Nothing changes without a host and window, or while a remote playback runs. Otherwise the
// request is posted only when chosen is true and the Play rule allows it, but the resume state is
// rewritten and the window is closed even when nothing is played. The state is cleared first, then
// only validity, page, kind and row are set here.
void CLocalListPage::PlayAndClose(bool chosen, std::uint32_t start, std::uint32_t end, std::uint8_t sourcePage,
                                  std::uint8_t kind, int row)
{
    LocalSearchHost* host = Host();
    if (!host || !m_pFrame)
        return;
    if (host->GetConnectionState().RemotePlaying())
        return;
    if (chosen && ReadyToPlayFrom(start))
        m_pFrame->PostMessage(WM_LOCAL_PLAY, WPARAM(start), LPARAM(end));
    host->ClearLocalResumeState();
    LocalResumeState& resume = host->GetLocalResumeState();
    resume.bValid = 1;
    resume.nSourcePage = sourcePage;
    resume.nKind = kind;
    resume.nRow = row;
    host->InvalidatePlaybackClock();
    m_pFrame->PostMessage(WM_CLOSE);
}
