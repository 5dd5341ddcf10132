#include "ui/SplitBarDlg.h"

using namespace platform;

namespace {

constexpr unsigned kBtn = BS_OWNERDRAW;

// The bar starts as a child of its owner; PlaceAtBottom lifts it out.
const DialogTemplate kSplitBarTemplate{
    CSplitBarDlg::IDD, CSplitBarDlg::kWidth, CSplitBarDlg::kHeight, WS_CHILD, "",
    {
        {400, ControlKind::Button, 4, 4, 34, 34, kBtn, ""},
        {401, ControlKind::Button, 38, 4, 34, 34, kBtn, ""},
        {402, ControlKind::Button, 72, 4, 34, 34, kBtn, ""},
        {403, ControlKind::Button, 106, 4, 34, 34, kBtn, ""},
        {404, ControlKind::Button, 140, 4, 34, 34, kBtn, ""},
        {405, ControlKind::Button, 174, 4, 34, 34, kBtn, ""},
        {406, ControlKind::Button, 208, 4, 34, 34, kBtn, ""},
        {407, ControlKind::Button, 242, 4, 34, 34, kBtn, ""},
        {408, ControlKind::Button, 276, 4, 34, 34, kBtn, ""},
        {409, ControlKind::Button, 310, 4, 34, 34, kBtn, ""},
    }};

constexpr unsigned kSkin = 1536;
constexpr unsigned kFirstLayoutBitmap = 1510; // the main window's layout buttons
constexpr unsigned kExitBitmap = 1537;

} // namespace

CSplitBarDlg::CSplitBarDlg(Window* owner) : Dialog(&kSplitBarTemplate, nullptr), m_pOwner(owner)
{
    // Shown above the full-screen picture without taking the keyboard from it.
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void CSplitBarDlg::DoDataExchange()
{
    for (int i = 0; i < kButtons; ++i)
        SubclassDlgItem(IDC_FIRST + i, &m_btn[i]);
}

bool CSplitBarDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    m_bmpSkin.LoadBitmap(kSkin);
    for (int i = 0; i < kButtons; ++i) {
        m_btn[i].SetBitmap(i == kButtons - 1 ? kExitBitmap : kFirstLayoutBitmap + unsigned(i));
        m_btn[i].MoveWindow(4 + 34 * i, 4, 34, 34);
        m_btn[i].Show(true);
    }
    StartTimer(TIMER_SPLITBAR_SHOW, kShowDelayMs);
    return false;
}

bool CSplitBarDlg::OnEraseBkgnd(Dc& dc)
{
    const Rect rc = GetClientRect();
    m_skin.DrawSkinBitmap(&dc, &m_bmpSkin, rc.left, rc.top, rc.right, rc.bottom, false, 0);
    return true;
}

void CSplitBarDlg::PlaceAtBottom(int left, int top, int right, int bottom, unsigned char alpha)
{
    (void)top;
    ShowWindow(SW_HIDE);
    // A top-level window now, kept above the full-screen picture; the owner
    // stays its Qt parent so the bar goes with it.
    setParent(m_pOwner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    ModifyStyle(WS_CHILD, WS_POPUP | WS_VISIBLE);
    const int w = width(), h = height();
    MoveWindow(left + ((right - left) - w) / 2, bottom - h, w, h);
    ShowWindow(SW_HIDE);
    CSkinHelper::SetWindowOpacity(this, alpha);
}

void CSplitBarDlg::ShowBar(bool show)
{
    if (show) {
        ShowWindow(SW_SHOW);
        raise();
        StartTimer(TIMER_SPLITBAR_HIDE, kHideDelayMs);
    } else {
        ShowWindow(SW_HIDE);
    }
}

void CSplitBarDlg::OnTimer(unsigned id)
{
    if (id != TIMER_SPLITBAR_SHOW && id != TIMER_SPLITBAR_HIDE) {
        Dialog::OnTimer(id);
        return;
    }
    StopTimer(id);
    ShowBar(id == TIMER_SPLITBAR_SHOW);
}

void CSplitBarDlg::OnCommand(int id, int code)
{
    if (code != BN_CLICKED || id < IDC_FIRST || id > IDC_EXIT || !m_pOwner)
        return;
    // Posted: the last button makes the owner destroy this bar, which must
    // not happen inside the bar's own click.
    m_pOwner->PostMessage(WM_SPLITBAR_COMMAND, WPARAM(id), 0);
}

void CSplitBarDlg::StartTimer(unsigned id, unsigned ms)
{
    if (m_timers.start)
        m_timers.start(id, ms);
    else
        SetTimer(id, ms);
}

void CSplitBarDlg::StopTimer(unsigned id)
{
    if (m_timers.kill)
        m_timers.kill(id);
    else
        KillTimer(id);
}
