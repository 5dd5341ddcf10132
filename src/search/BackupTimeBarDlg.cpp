/*
 * Builds and runs the time-bar backup page: a static dialog template lays out the controls,
 * DoDataExchange binds them to members, and SetupPage skins them and fills the date and time
 * fields before the first ViewChanged. Cursor moves from clicks, arrow keys or the time picker all
 * end in CursorChanged, which rewrites the time fields and resets the sizing line so the stretch
 * must be calculated again. Calculate and Backup hand Request() to BackupSizing. A Backup that was
 * not called off arms a one-shot timer that posts WM_CLOSE to the search window.
 */
#include "search/BackupTimeBarDlg.h"

#include "media/TimeHelpers.h"
#include "platform/Resources.h"
#include "search/RemoteSearchDlg.h"
#include "search/SearchPageEnv.h"

#include <algorithm>

using namespace platform;

namespace {

constexpr unsigned kBackground = 1762;
constexpr unsigned kButtonBitmap = 2258, kFieldBody = 1700, kPrevText = 5583;
constexpr unsigned kTickPlain = 1693, kTickOn = 1692, kTickMask = 1694;
constexpr unsigned kCaptionTexts[3] = {5420, 5421, 5350};
constexpr COLORREF kCaptionColour = 0x785A5A, kFieldColour = 0x783C3C, kFieldHover = 0xE6D200;
constexpr COLORREF kStartColour = 0xFFFF00, kEndColour = 0x00FFFF;
// Caption positions as x, y pairs, used by both the template and SetupPage so the two placements
// stay the same.
constexpr int kCaptionPlaces[3][2] = {{15, 9}, {15, 32}, {32, 55}};

DialogTemplate MakeTemplate()
{
    using D = CBackupTimeBarDlg;
    DialogTemplate t{D::IDD, CSearchPage::kWidth, CSearchPage::kHeight, WS_CHILD, "", {}};
    t.controls.push_back({D::IDC_CALCULATE, ControlKind::Button, 2, 396, 97, 22, BS_OWNERDRAW | WS_TABSTOP, "Calculate"});
    // Spare fills exactly Backup's rectangle, has no tab stop and is hidden in SetupPage.
    t.controls.push_back({D::IDC_SPARE, ControlKind::Button, 304, 396, 97, 22, BS_OWNERDRAW, ""});
    t.controls.push_back({D::IDC_BACKUP, ControlKind::Button, 304, 396, 97, 22, BS_OWNERDRAW | WS_TABSTOP, "Backup"});
    t.controls.push_back({D::IDC_PREV, ControlKind::Button, 205, 396, 97, 22, BS_OWNERDRAW | WS_TABSTOP, "Prev"});
    t.controls.push_back({D::IDC_START_TICK, ControlKind::CheckBox, 105, 7, 15, 15, BS_AUTOCHECKBOX | WS_TABSTOP, ""});
    t.controls.push_back({D::IDC_END_TICK, ControlKind::CheckBox, 105, 30, 15, 15, BS_AUTOCHECKBOX | WS_TABSTOP, ""});
    for (int i = 0; i < 3; ++i)
        t.controls.push_back(
            {D::IDC_CAPTION0 + i, ControlKind::Static, kCaptionPlaces[i][0], kCaptionPlaces[i][1], 70, 14, 0, ""});
    // SS_NOTIFY lets these statics report clicks, which OnCommand handles under BN_CLICKED.
    t.controls.push_back({D::IDC_START_DATE, ControlKind::Static, 130, 8, 120, 14, SS_NOTIFY, ""});
    t.controls.push_back({D::IDC_START_TIME, ControlKind::Static, 260, 8, 130, 14, SS_NOTIFY, ""});
    t.controls.push_back({D::IDC_END_DATE, ControlKind::Static, 130, 31, 120, 14, SS_NOTIFY, ""});
    t.controls.push_back({D::IDC_END_TIME, ControlKind::Static, 260, 31, 130, 14, SS_NOTIFY, ""});
    t.controls.push_back({D::IDC_SIZE, ControlKind::Static, 103, 400, 97, 14, SS_NOTIFY, ""});
    TimeBarFace::AddControls(t);
    return t;
}

// Built once at namespace scope; every page keeps a pointer to it, which stays valid because it
// lives as long as the program.
const DialogTemplate kTemplate = MakeTemplate();

} // namespace

CBackupTimeBarDlg::CBackupTimeBarDlg(const SearchPageArgs& args)
    : CTimeBarPage(&kTemplate, PageSlot::BackupTimeBar, kBackground, args)
{
}

void CBackupTimeBarDlg::DoDataExchange()
{
    SubclassDlgItem(IDC_CALCULATE, &m_btnCalculate);
    SubclassDlgItem(IDC_SPARE, &m_btnSpare);
    SubclassDlgItem(IDC_BACKUP, &m_btnBackup);
    SubclassDlgItem(IDC_PREV, &m_btnPrev);
    SubclassDlgItem(IDC_START_TICK, &m_chkCursor[TimeBarView::CURSOR_START]);
    SubclassDlgItem(IDC_END_TICK, &m_chkCursor[TimeBarView::CURSOR_END]);
    for (int i = 0; i < 3; ++i)
        SubclassDlgItem(IDC_CAPTION0 + i, &m_lblCaption[i]);
    SubclassDlgItem(IDC_START_DATE, &m_lblStartDate);
    SubclassDlgItem(IDC_START_TIME, &m_lblStartTime);
    SubclassDlgItem(IDC_END_DATE, &m_lblEndDate);
    SubclassDlgItem(IDC_END_TIME, &m_lblEndTime);
    SubclassDlgItem(IDC_SIZE, &m_lblSize);
    // The bar area's own controls, added by TimeBarFace::AddControls, are bound after the page's
    // controls.
    m_face.Subclass(*this);
}

void CBackupTimeBarDlg::SetupPage()
{
    Resources& res = Resources::Instance();
    const QString face = QStringLiteral("Arial Bold");
    // Calculate is usable from the start; Backup stays disabled until a size answer allows it.
    m_sizing.Setup(m_pWindow, true);
    m_btnSpare.ShowWindow(SW_HIDE);
    SetupFrameTextButton(m_btnPrev, kButtonBitmap, kPrevText);
    m_btnPrev.MoveWindow(205, 396, 97, 22);

    for (int i = 0; i < 3; ++i) {
        m_lblCaption[i].SetTextStyle(kCaptionColour, kCaptionColour, 0, false, true, 9, face);
        m_lblCaption[i].SetText(res.LoadString(kCaptionTexts[i]));
        m_lblCaption[i].MoveWindow(kCaptionPlaces[i][0], kCaptionPlaces[i][1], 70, 14);
    }
    for (CImageCheckBox& box : m_chkCursor)
        box.SetBitmaps(kTickPlain, kTickOn, kTickPlain, kTickPlain, kTickPlain, kTickMask, CImageCheckBox::kDrawNatural,
                       0, 0);
    m_chkCursor[0].MoveWindow(105, 7, 15, 15);
    m_chkCursor[1].MoveWindow(105, 30, 15, 15);
    m_face.Setup();

    // Midnight of the page's day: only the date part is formatted, and both date fields show it
    // because the stretch lies within that one day.
    const DvrDateTime day{m_nYear, m_nMonth, m_nDay, 0, 0, 0};
    // Without a window the date uses format 0.
    const QString date =
        QString::fromStdString(FormatDvrDate(day, m_pWindow ? SearchDateFormat(*m_pWindow) : 0, " - "));
    const auto dateField = [&](CSkinLabel& l, int y) {
        l.SetBitmap(0, kFieldBody);
        l.SetStyle(kFieldColour, kFieldColour, 0, false, true, 9, face);
        l.MoveWindow(130, y, 120, 14);
        l.SetText(date);
    };
    const auto timeField = [&](CSkinLabel& l, int y, int t) {
        l.SetBitmap(0, kFieldBody);
        // Unlike the date fields, the time fields take kFieldHover as their first colour; clicking
        // them opens the picker.
        l.SetStyle(kFieldHover, kFieldColour, 0, true, true, 9, face);
        l.MoveWindow(260, y, 130, 14);
        l.SetText(QString::fromStdString(TimeBarView::TimeText(t)));
    };
    dateField(m_lblStartDate, 8);
    dateField(m_lblEndDate, 31);
    timeField(m_lblStartTime, 8, m_view.StartTime());
    timeField(m_lblEndTime, 31, m_view.EndTime());

    // The start cursor is active first, so the first click or arrow key moves the start.
    SetActiveCursor(TimeBarView::CURSOR_START);
    ViewChanged();
    setFocusPolicy(Qt::ClickFocus);
}

TimeRangeRequest CBackupTimeBarDlg::Request() const
{
    // Without a window the channel mask is 0.
    return m_view.Request(m_nYear, m_nMonth, m_nDay, m_pWindow ? m_pWindow->m_dwChannelMask : 0);
}

// ---------------------------------------------------------------------------
// Painting

void CBackupTimeBarDlg::PaintOver(Dc& dc)
{
    // Highlight first, then each cursor only where CursorShown accepts its x, then the bars and
    // the rubber band on top.
    m_face.PaintHighlight(dc, m_view.HighlightLeft(), m_view.HighlightRight());
    if (TimeBarView::CursorShown(m_view.StartX()))
        TimeBarFace::PaintCursor(dc, m_view.StartX(), kStartColour);
    if (TimeBarView::CursorShown(m_view.EndX()))
        TimeBarFace::PaintCursor(dc, m_view.EndX(), kEndColour);
    PaintBarsAndBand(dc);
}

void CBackupTimeBarDlg::CursorChanged()
{
    m_lblStartTime.SetText(QString::fromStdString(TimeBarView::TimeText(m_view.StartTime())));
    m_lblEndTime.SetText(QString::fromStdString(TimeBarView::TimeText(m_view.EndTime())));
    // Any cursor move empties the size field and disables Backup, so a size is never shown for a
    // stretch other than the one it was answered for.
    m_sizing.Edited();
    RepaintBars();
}

// ---------------------------------------------------------------------------
// Mouse and keys

void CBackupTimeBarDlg::OnLButtonDown(unsigned flags, const QPoint& pt)
{
    // Ignoring the press entirely means no cursor move and no rubber band can start while a
    // request is outstanding.
    if (m_pWindow && m_pWindow->IsBusy())
        return;
    CTimeBarPage::OnLButtonDown(flags, pt);
}

void CBackupTimeBarDlg::ClickBars(int x)
{
    // A moved cursor repaints through CursorChanged; otherwise the bars are only repainted.
    if (m_view.ClickCursor(x))
        CursorChanged();
    else
        RepaintBars();
}

void CBackupTimeBarDlg::StepCursor(int direction)
{
    if (m_view.StepActiveCursor(direction))
        CursorChanged();
}

// ---------------------------------------------------------------------------
// Tick boxes, fields, buttons and the picker

void CBackupTimeBarDlg::SetActiveCursor(int cursor)
{
    m_view.SetActive(cursor);
    // The checks follow the view's active cursor, not the clicked box, so clicking an
    // auto-checkbox that is already checked (which unchecks it) gets it checked again.
    m_chkCursor[TimeBarView::CURSOR_START].SendMessage(
        BM_SETCHECK, m_view.Active() == TimeBarView::CURSOR_START ? BST_CHECKED : BST_UNCHECKED);
    m_chkCursor[TimeBarView::CURSOR_END].SendMessage(
        BM_SETCHECK, m_view.Active() == TimeBarView::CURSOR_END ? BST_CHECKED : BST_UNCHECKED);
}

void CBackupTimeBarDlg::OnTimeField(int cursor)
{
    SetActiveCursor(cursor);
    if (!m_pWindow)
        return;
    // The picker opens also while a request is outstanding.
    const int t = cursor == TimeBarView::CURSOR_END ? m_view.EndTime() : m_view.StartTime();
    TimePickerParam param;
    // 24:00:00 cannot be shown by the picker's hour slider: it offers 23:59:59.
    const int shown = std::min(t, TimeBarView::kDaySeconds - 1);
    param.hour = shown / 3600;
    param.minute = shown % 3600 / 60;
    param.second = shown % 60;
    FillPickerAnchor(param, TimeField(cursor));
    // SetPickedTime ignores this field number and moves the active cursor, which is why
    // SetActiveCursor runs first.
    m_pWindow->OpenTimePicker(this, cursor == TimeBarView::CURSOR_END ? 3 : 1, &param);
}

void CBackupTimeBarDlg::SetPickedTime(int, int hour, int minute, int second)
{
    if (m_view.PickCursorTime(hour, minute, second))
        CursorChanged();
}

bool CBackupTimeBarDlg::ShowBackupSize(std::uint32_t sizeKB)
{
    // Always reports the answer as handled; the verdict only drives the size field and buttons
    // inside BackupSizing.
    m_sizing.ShowBackupSize(sizeKB);
    return true;
}

void CBackupTimeBarDlg::OnCalculate() { m_sizing.Calculate(Request()); }

void CBackupTimeBarDlg::OnBackup()
{
    if (!m_pWindow)
        return;
    // A backup the operator called off stays where it was chosen.
    if (!m_sizing.StartBackup(Request()) && m_sizing.CalledOff())
        return;
    // Closing is left to the timer, kCloseDelayMs later, rather than happening inside the click
    // handler.
    SetTimer(TIMER_CLOSE_WINDOW, BackupSizing::kCloseDelayMs);
}

void CBackupTimeBarDlg::OnTimer(unsigned id)
{
    if (id != TIMER_CLOSE_WINDOW) {
        CSearchPage::OnTimer(id);
        return;
    }
    // One-shot: the timer is killed on its first tick, and the close is posted rather than run at
    // once.
    KillTimer(TIMER_CLOSE_WINDOW);
    if (m_pWindow)
        m_pWindow->PostMessage(WM_CLOSE);
}

void CBackupTimeBarDlg::OnPrev()
{
    CRemoteSearchDlg* window = m_pWindow;
    if (!window)
        return;
    // Pickers close even when a busy window then makes Prev do nothing.
    window->ClosePickers();
    if (window->IsBusy())
        return;
    // The calendar takes this page's place (the window closes this one).
    const bool existed = window->Page(PageSlot::BackupCalendar) != nullptr;
    window->ShowPage(PageSlot::BackupCalendar);
    // The busy flag is cleared only when the calendar page already existed before ShowPage.
    if (existed)
        window->SetBusy(false);
}

void CBackupTimeBarDlg::OnCommand(int id, int code)
{
    // Only clicks are handled; every other notification code is ignored.
    if (code != BN_CLICKED)
        return;
    switch (id) {
    case IDC_CALCULATE: OnCalculate(); break;
    case IDC_BACKUP: OnBackup(); break;
    case IDC_PREV: OnPrev(); break;
    case IDC_START_TICK: SetActiveCursor(TimeBarView::CURSOR_START); break;
    case IDC_END_TICK: SetActiveCursor(TimeBarView::CURSOR_END); break;
    case IDC_START_TIME: OnTimeField(TimeBarView::CURSOR_START); break;
    case IDC_END_TIME: OnTimeField(TimeBarView::CURSOR_END); break;
    // A click on a date field or on the size field only closes open pickers.
    case IDC_START_DATE:
    case IDC_END_DATE:
    case IDC_SIZE:
        if (m_pWindow)
            m_pWindow->ClosePickers();
        break;
    default: break;
    }
}
