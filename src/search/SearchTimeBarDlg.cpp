/*
 * Time-bar search page for one day. It shows the date, a time label and the day's bar view, and
 * plays the window's channels from the cursor time. Clicks, cursor steps and the time picker all
 * end in CursorChanged, which rewrites the time label and repaints the bars. Play records and
 * sends a PLAY_ON_REQ from TimeBarPlayRequest and sets m_bPlaying. It then starts a timer whose
 * expiry repaints the clock strip and closes the window. Back shows the calendar page in this
 * page's place.
 */
#include "search/SearchTimeBarDlg.h"

#include "media/TimeHelpers.h"
#include "net/Protocol.h"
#include "net/SearchRecords.h"
#include "platform/Resources.h"
#include "search/RemoteSearchDlg.h"
#include "search/SearchDaySpans.h"
#include "search/SearchPageEnv.h"

#include <algorithm>
#include <cstring>

using namespace platform;

namespace {

constexpr unsigned kBackground = 1757;
constexpr unsigned kButtonBitmap = 2258, kFieldBody = 1700;
constexpr unsigned kPlayText = 5563, kBackText = 5583;
// One string per caption label, in the same order as IDC_CAPTION0 to IDC_CAPTION0 + 2.
constexpr unsigned kCaptionTexts[3] = {5422, 5423, 5350};
constexpr COLORREF kCaptionColour = 0x785A5A;
constexpr COLORREF kFieldColour = 0x783C3C, kFieldHover = 0xE6D200;
constexpr COLORREF kCursorColour = 0xFFFF00;

DialogTemplate MakeTemplate()
{
    using D = CSearchTimeBarDlg;
    DialogTemplate t{D::IDD, CSearchPage::kWidth, CSearchPage::kHeight, WS_CHILD, "", {}};
    t.controls.push_back({D::IDC_PLAY, ControlKind::Button, 304, 396, 97, 22, BS_OWNERDRAW | WS_TABSTOP, "Play"});
    t.controls.push_back({D::IDC_BACK, ControlKind::Button, 2, 396, 97, 22, BS_OWNERDRAW | WS_TABSTOP, "Back"});
    t.controls.push_back({D::IDC_CAPTION0, ControlKind::Static, 15, 9, 70, 14, 0, ""});
    t.controls.push_back({D::IDC_CAPTION0 + 1, ControlKind::Static, 15, 32, 70, 14, 0, ""});
    // The third caption sits further right than the other two (x 32 against 15).
    t.controls.push_back({D::IDC_CAPTION0 + 2, ControlKind::Static, 32, 55, 70, 14, 0, ""});
    // SS_NOTIFY makes the date and time labels report clicks, whose code equals BN_CLICKED, so
    // OnCommand handles them like buttons.
    t.controls.push_back({D::IDC_DATE, ControlKind::Static, 150, 8, 210, 14, SS_NOTIFY, ""});
    t.controls.push_back({D::IDC_TIME, ControlKind::Static, 150, 31, 210, 14, SS_NOTIFY, ""});
    TimeBarFace::AddControls(t);
    return t;
}

const DialogTemplate kTemplate = MakeTemplate();

QString TimeOfDayText(const DayView& v)
{
    return QString::asprintf("%02d : %02d : %02d", v.Hour(), v.Minute(), v.Second());
}

} // namespace

CSearchTimeBarDlg::CSearchTimeBarDlg(const SearchPageArgs& args)
    : CTimeBarPage(&kTemplate, PageSlot::SearchTimeBar, kBackground, args)
{
}

void CSearchTimeBarDlg::DoDataExchange()
{
    SubclassDlgItem(IDC_PLAY, &m_btnPlay);
    SubclassDlgItem(IDC_BACK, &m_btnBack);
    for (int i = 0; i < 3; ++i)
        SubclassDlgItem(IDC_CAPTION0 + i, &m_lblCaption[i]);
    SubclassDlgItem(IDC_DATE, &m_lblDate);
    SubclassDlgItem(IDC_TIME, &m_lblTime);
    // The bar face subclasses its own controls after the page's labels and buttons.
    m_face.Subclass(*this);
}

void CSearchTimeBarDlg::SetupPage()
{
    Resources& res = Resources::Instance();
    const QString face = QStringLiteral("Arial Bold");

    SetupFrameTextButton(m_btnPlay, kButtonBitmap, kPlayText);
    m_btnPlay.MoveWindow(304, 396, 97, 22);
    if (m_pWindow && LocalPlaybackExists(*m_pWindow))
        m_btnPlay.Enable(false);
    SetupFrameTextButton(m_btnBack, kButtonBitmap, kBackText);
    m_btnBack.MoveWindow(2, 396, 97, 22);

    for (int i = 0; i < 3; ++i) {
        // The captions use the same colour for both colour slots.
        m_lblCaption[i].SetTextStyle(kCaptionColour, kCaptionColour, 0, false, true, 9, face);
        m_lblCaption[i].SetText(res.LoadString(kCaptionTexts[i]));
    }
    m_face.Setup();

    m_lblDate.SetBitmap(0, kFieldBody);
    m_lblDate.SetStyle(kFieldColour, kFieldColour, 0, false, true, 9, face);
    m_lblDate.MoveWindow(150, 8, 210, 14);
    // The date label shows the page's day at midnight, in the main window's date format with " - "
    // between the parts.
    const DvrDateTime day{m_nYear, m_nMonth, m_nDay, 0, 0, 0};
    const int format = m_pWindow ? SearchDateFormat(*m_pWindow) : 0;
    m_lblDate.SetText(QString::fromStdString(FormatDvrDate(day, format, " - ")));
    m_lblTime.SetBitmap(0, kFieldBody);
    // Unlike the date label, the time label takes a separate hover colour; a click on it opens the
    // time picker.
    m_lblTime.SetStyle(kFieldHover, kFieldColour, 0, true, true, 9, face);
    m_lblTime.MoveWindow(150, 31, 210, 14);

    // Reopened for a playback started here: the cursor at the playback's start.
    if (m_pWindow) {
        const SearchResumeState resume = m_pWindow->ResumeState();
        // Only a resume state whose valid field is 1 moves the cursor; otherwise the view keeps
        // its own time.
        if (resume.valid == 1) {
            DvrDateTime t;
            // A start that reads negative as a signed 32-bit value is converted as 0, and only its
            // hour, minute and second are used.
            GetTime_tToUsertime(std::max<std::int32_t>(std::int32_t(resume.startTime), 0), &t);
            m_view.SetTime(t.hour, t.minute, t.second);
        }
    }
    // The label is written after any resume move, so it shows the cursor's final time.
    m_lblTime.SetText(TimeOfDayText(m_view));
    ViewChanged();
    // The page takes keyboard focus only when clicked.
    setFocusPolicy(Qt::ClickFocus);
}

// ---------------------------------------------------------------------------
// Painting

void CSearchTimeBarDlg::PaintOver(Dc& dc)
{
    // The rest of the day from the cursor on, its bitmap's top-left at the bar area's.
    m_face.PaintHighlight(dc, m_view.HighlightLeft(), DayView::kBarRight);
    // The cursor line is drawn only while the view reports it visible.
    if (m_view.CursorVisible())
        TimeBarFace::PaintCursor(dc, m_view.CursorX(), kCursorColour);
    // Bars and band are painted last, over the highlight and the cursor.
    PaintBarsAndBand(dc);
}

void CSearchTimeBarDlg::CursorChanged()
{
    // Every cursor move ends here, so the label and the bars never disagree.
    m_lblTime.SetText(TimeOfDayText(m_view));
    RepaintBars();
}

// ---------------------------------------------------------------------------
// Mouse and keys

void CSearchTimeBarDlg::ClickBars(int x)
{
    // The view turns x into a time of day, then CursorChanged refreshes the label and the bars.
    m_view.ClickAt(x);
    CursorChanged();
}

void CSearchTimeBarDlg::StepCursor(int direction)
{
    m_view.StepCursor(direction);
    CursorChanged();
}

// ---------------------------------------------------------------------------
// Labels, buttons and the picker

void CSearchTimeBarDlg::OnTimeLabel()
{
    if (!m_pWindow)
        return;
    TimePickerParam param;
    param.hour = m_view.Hour();
    param.minute = m_view.Minute();
    param.second = m_view.Second();
    FillPickerAnchor(param, m_lblTime);
    // Field id 1 comes back with the picked values through SetPickedTime, which ignores the field
    // id.
    m_pWindow->OpenTimePicker(this, 1, &param);
}

void CSearchTimeBarDlg::SetPickedTime(int, int hour, int minute, int second)
{
    m_view.SetTime(hour, minute, second);
    CursorChanged();
}

void CSearchTimeBarDlg::OnPlay()
{
    // m_bPlaying is never cleared in this file, so Play sends at most one request per page.
    if (!m_pWindow || m_bPlaying)
        return;
    m_pWindow->ClosePickers();
    // The request starts at the cursor time on the page's day, with kind bits 0 and end 0.
    const TimeRangeRequest request = TimeBarPlayRequest(m_view, m_nYear, m_nMonth, m_nDay, m_pWindow->m_dwChannelMask);
    const auto payload = request.Build();
    // Marked as asked for before it goes: the recorder's answer may come
    // back before the next line runs, and it clears the mark.
    RecordSearchPlay(*m_pWindow, SEARCH_PAGE_TIMEBAR, 0, request.start);
    m_pWindow->SendRequest(PLAY_ON_REQ, payload.data(), int(payload.size()));
    m_bPlaying = true;
    // The window closes only when the timer fires, kPlayCloseMs after the send, not at once.
    SetTimer(TIMER_CLOSE_WINDOW, kPlayCloseMs);
}

void CSearchTimeBarDlg::OnTimer(unsigned id)
{
    // Any other timer goes on to the base page.
    if (id != TIMER_CLOSE_WINDOW) {
        CSearchPage::OnTimer(id);
        return;
    }
    // The timer is killed first so that it fires only once.
    KillTimer(TIMER_CLOSE_WINDOW);
    if (!m_pWindow)
        return;
    RepaintClockStrip(*m_pWindow);
    m_pWindow->PostMessage(WM_CLOSE);
}

void CSearchTimeBarDlg::OnBack()
{
    if (!m_pWindow)
        return;
    m_pWindow->ClosePickers();
    // A new calendar takes this page's place (the window closes it).
    const bool existed = m_pWindow->Page(PageSlot::SearchCalendar) != nullptr;
    m_pWindow->ShowPage(PageSlot::SearchCalendar);
    // The busy state is cleared only when the calendar page already existed; a newly made calendar
    // is left as ShowPage left it.
    if (existed)
        m_pWindow->SetBusy(false);
}

void CSearchTimeBarDlg::OnCommand(int id, int code)
{
    // Only clicks are handled; every other notification is dropped.
    if (code != BN_CLICKED)
        return;
    switch (id) {
    case IDC_PLAY: OnPlay(); break;
    case IDC_BACK: OnBack(); break;
    case IDC_TIME: OnTimeLabel(); break;
    // A click on the date label only closes the pickers, because the date cannot be changed here.
    case IDC_DATE:
        if (m_pWindow)
            m_pWindow->ClosePickers();
        break;
    default: break;
    }
}
