/*
 * Builds the channel page used for both search and backup. CBackupChannelDlg is the same class on
 * a second template and slot. Each row has a tick box, a channel name, and On and Off buttons.
 * SetupPage takes the channel count from the client's hello reply, hides the rows beyond it, and
 * draws each row from the matching bit of the window's m_dwChannelMask. On and Off clicks set or
 * clear bits in that mask. The tick boxes group rows, so one click changes every ticked row
 * together, and the two bottom buttons tick or untick every shown row.
 */
#include "search/SearchChannelDlg.h"

#include "net/NetClient.h"
#include "platform/Resources.h"
#include "search/RemoteSearchDlg.h"

using namespace platform;

namespace {

constexpr unsigned kBackground = 1721;
constexpr unsigned kTickPlain = 1693, kTickOn = 1692, kTickMask = 1694;
constexpr unsigned kOnBitmap = 2136, kOffBitmap = 2137, kBottomBitmap = 2258;
constexpr unsigned kChannelText = 5152, kOnText = 5344, kOffText = 5340, kCheckAllText = 5640, kUncheckAllText = 5641;
constexpr COLORREF kNameColour = 0x785A5A;

DialogTemplate MakeTemplate(int id)
{
    using D = CSearchChannelDlg;
    DialogTemplate t{id, CSearchPage::kWidth, CSearchPage::kHeight, WS_CHILD, "", {}};
    t.controls.push_back({D::IDC_CHECK_ALL, ControlKind::Button, 2, 396, 97, 22, BS_OWNERDRAW | WS_TABSTOP, "All Check"});
    t.controls.push_back({D::IDC_UNCHECK_ALL, ControlKind::Button, 103, 396, 97, 22, BS_OWNERDRAW | WS_TABSTOP,
                          "Beturn All"});
    for (int r = 0; r < D::kRows; ++r) {
        const int y = D::kRowStep * r;
        // Rows are kRowStep apart, and each row's four controls share one offset `y`.
        t.controls.push_back({D::IDC_TICK0 + r, ControlKind::CheckBox, 6, 7 + y, 15, 15, BS_AUTOCHECKBOX | WS_TABSTOP, ""});
        t.controls.push_back({D::IDC_NAME0 + r, ControlKind::Static, 28, 9 + y, 60, 14, 0, ""});
        t.controls.push_back({D::IDC_ON0 + r, ControlKind::Button, 135, 6 + y, 100, 17, BS_OWNERDRAW, ""});
        t.controls.push_back({D::IDC_OFF0 + r, ControlKind::Button, 236, 6 + y, 100, 17, BS_OWNERDRAW, ""});
    }
    return t;
}

const DialogTemplate kSearchTemplate = MakeTemplate(CSearchChannelDlg::IDD);
// The search and backup pages have the same layout and differ only in dialog id.
const DialogTemplate kBackupTemplate = MakeTemplate(CBackupChannelDlg::IDD);

void SetupRowButton(CTextImageButton& b, unsigned bitmap, unsigned caption, int x, int y)
{
    b.SetBitmap(bitmap);
    b.MoveWindow(x, y, 100, 17);
    b.SetFont(9, 0, FW_BOLD, "Arial Bold");
    b.SetText(38, Resources::Instance().LoadString(caption), 0);
}

void SetupBottomButton(CTextImageButton& b, unsigned caption, int x)
{
    SetupFrameTextButton(b, kBottomBitmap, caption);
    b.MoveWindow(x, 396, 97, 22);
}

} // namespace

CSearchChannelDlg::CSearchChannelDlg(const SearchPageArgs&) : CSearchChannelDlg(&kSearchTemplate, PageSlot::SearchChannel) {}

CSearchChannelDlg::CSearchChannelDlg(const DialogTemplate* tpl, PageSlot slot) : CSearchPage(tpl, slot, kBackground) {}

CBackupChannelDlg::CBackupChannelDlg(const SearchPageArgs&) : CSearchChannelDlg(&kBackupTemplate, PageSlot::BackupChannel) {}

void CSearchChannelDlg::DoDataExchange()
{
    SubclassDlgItem(IDC_CHECK_ALL, &m_btnCheckAll);
    SubclassDlgItem(IDC_UNCHECK_ALL, &m_btnUncheckAll);
    for (int r = 0; r < kRows; ++r) {
        SubclassDlgItem(IDC_TICK0 + r, &m_chkRow[r]);
        SubclassDlgItem(IDC_NAME0 + r, &m_lblName[r]);
        SubclassDlgItem(IDC_ON0 + r, &m_btnOn[r]);
        SubclassDlgItem(IDC_OFF0 + r, &m_btnOff[r]);
    }
}

void CSearchChannelDlg::SetupPage()
{
    // Without a client every row is shown; otherwise the reported channel count is kept within
    // 0..kRows.
    m_nChannels = kRows;
    if (CNetClient* client = m_pWindow ? m_pWindow->Client() : nullptr)
        m_nChannels = std::clamp(int(client->m_hello.channel_num), 0, kRows);
    // Bit r of the mask is channel r's on state; with no window every channel starts off.
    const std::uint32_t mask = m_pWindow ? m_pWindow->m_dwChannelMask : 0;
    const QString channel = Resources::Instance().LoadString(kChannelText);
    for (int r = 0; r < kRows; ++r) {
        const int y = kRowStep * r;
        CImageCheckBox& box = m_chkRow[r];
        box.SetBitmaps(kTickPlain, kTickOn, kTickPlain, kTickPlain, kTickPlain, kTickMask, CImageCheckBox::kDrawNatural,
                       0, 0);
        box.MoveWindow(6, 7 + y, 15, 15);
        // Ticks are cleared each time the page is set up.
        box.SendMessage(BM_SETCHECK, BST_UNCHECKED);
        CSkinLabel& name = m_lblName[r];
        name.SetTextStyle(kNameColour, kNameColour, 0, false, true, 9, QStringLiteral("Arial Bold"));
        // The name is the channel text followed by r + 1 padded to two digits, from 01 upwards.
        name.SetText(QStringLiteral("%1%2").arg(channel).arg(r + 1, 2, 10, QLatin1Char('0')));
        name.MoveWindow(28, 9 + y, 60, 14);
        SetupRowButton(m_btnOn[r], kOnBitmap, kOnText, 135, 6 + y);
        SetupRowButton(m_btnOff[r], kOffBitmap, kOffText, 236, 6 + y);
        // Hidden rows still get their on/off state drawn, so they match the mask.
        ShowRow(r, (mask >> r) & 1u);
        const int show = r < m_nChannels ? SW_SHOW : SW_HIDE;
        for (Window* w : std::initializer_list<Window*>{&box, &name, &m_btnOn[r], &m_btnOff[r]})
            w->ShowWindow(show);
    }
    SetupBottomButton(m_btnCheckAll, kCheckAllText, 2);
    SetupBottomButton(m_btnUncheckAll, kUncheckAllText, 103);
}

bool CSearchChannelDlg::IsTicked(int row) const
{
    return row >= 0 && row < kRows && m_chkRow[row].IsChecked();
}

void CSearchChannelDlg::OnCheckAll()
{
    // Only the shown rows are ticked; hidden rows stay unticked from setup.
    for (int r = 0; r < m_nChannels; ++r)
        m_chkRow[r].SendMessage(BM_SETCHECK, BST_CHECKED);
}

void CSearchChannelDlg::OnUncheckAll()
{
    for (int r = 0; r < m_nChannels; ++r)
        m_chkRow[r].SendMessage(BM_SETCHECK, BST_UNCHECKED);
}

void CSearchChannelDlg::ShowRow(int row, bool on)
{
    // Exactly one button of the pair is drawn in state 1: On when the channel is on, Off when it
    // is off.
    m_btnOn[row].SetState(on ? 1 : 0);
    m_btnOff[row].SetState(on ? 0 : 1);
}

void CSearchChannelDlg::SetChannel(int row, bool on)
{
    // Hidden rows and a page with no window are ignored.
    if (row < 0 || row >= m_nChannels || !m_pWindow)
        return;
    // A change on a ticked row goes to every ticked row.
    for (int i = 0; i < m_nChannels; ++i) {
        // For example, with rows 1, 3 and 4 ticked, On for row 3 turns all three on. On for
        // unticked row 2 changes only row 2.
        if (i != row && !(IsTicked(row) && IsTicked(i)))
            continue;
        ShowRow(i, on);
        if (on)
            m_pWindow->m_dwChannelMask |= 1u << i;
        else
            m_pWindow->m_dwChannelMask &= ~(1u << i);
    }
}

void CSearchChannelDlg::SetChannelOn(int row) { SetChannel(row, true); }
void CSearchChannelDlg::SetChannelOff(int row) { SetChannel(row, false); }

void CSearchChannelDlg::OnCommand(int id, int code)
{
    if (code != BN_CLICKED)
        return;
    // On and Off ids map to rows by range, so IDC_ON0 + 2 turns row 2 on.
    if (id == IDC_CHECK_ALL)
        OnCheckAll();
    else if (id == IDC_UNCHECK_ALL)
        OnUncheckAll();
    else if (id >= IDC_ON0 && id < IDC_ON0 + kRows)
        SetChannelOn(id - IDC_ON0);
    else if (id >= IDC_OFF0 && id < IDC_OFF0 + kRows)
        SetChannelOff(id - IDC_OFF0);
}
