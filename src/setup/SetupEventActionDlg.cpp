/*
 * Builds and runs the three event action pages from one class. MakeTemplate gives each member a
 * template holding all seven Yes/No pairs, nine caption labels and the Attach button, and
 * DoDataExchange binds those controls by id. SetupControls runs when the page opens and fixes the
 * flags m_bKind5, m_bDurationButtons and m_bKind6. RowShown, PaintOver and the click handlers read
 * those flags afterwards. A click goes from OnCommand to OnYes or OnNo, which write one record
 * byte through RowOffset or the duration through SetDuration, and the list and slider pop-ups
 * report back through ApplyListChoice and ApplySliderValue.
 */
#include "setup/SetupEventActionDlg.h"

#include "setup/RemoteSetupDlg.h"
#include "setup/SetupMenuLayout.h"

#include <algorithm>

using namespace platform;
using setuplook::Place;
using setuplook::Text;

namespace {

// Vertical distance between rows: row r's buttons sit at y = 6 + 23 r, so row 5 is at 121.
// PaintOver's stripes (5, 28, 51, ...) follow the same step one pixel higher.
constexpr int kRowStep = 23;
// Captions of rows 0 to 3, in row order.
constexpr unsigned kKindTexts[4] = {5133, 5130, 5131, 5502};
constexpr unsigned kKind5Text = 5837, kKind6Text = 6080;
constexpr unsigned kDurationText = 5669, kSecondsText = 5341;
constexpr unsigned kYesText = 5735, kNoText = 5736, kZeroDurationText = 6050;
constexpr unsigned kAttachText = 6051;
constexpr unsigned kStripeBitmap = 1691, kAttachBitmap = 2259;


// Caption of the duration No button: the number, a space, then the seconds text. For example, 30
// gives "30 " followed by that text.
QString SecondsCaption(std::uint32_t seconds)
{
    return QStringLiteral("%1 %2").arg(seconds).arg(Text(kSecondsText));
}


// One template per member, built at static initialisation. Each member's constructor passes the
// address of its own entry, so the templates outlive every page.
const DialogTemplate kTemplates[3] = {
    CSetupEventActionDlg::MakeTemplate(1),
    CSetupEventActionDlg::MakeTemplate(2),
    CSetupEventActionDlg::MakeTemplate(3),
};

} // namespace

// The action is clamped to 1..3 before the dialog id is chosen, so 0 gets the action 1 id and 5
// gets the action 3 id.
DialogTemplate CSetupEventActionDlg::MakeTemplate(int action)
{
    using D = CSetupEventActionDlg;
    const int idds[3] = {CSetupEventAction1Dlg::IDD, CSetupEventAction2Dlg::IDD, CSetupEventAction3Dlg::IDD};
    const int idd = idds[std::clamp(action, 1, 3) - 1];
    DialogTemplate t{idd, kWidth, kHeight, WS_CHILD, "", {}};
    for (int r = 0; r < kRows; ++r) {
        t.controls.push_back({D::IDC_YES0 + r, ControlKind::Button, 175, 6 + kRowStep * r, 100, 17, BS_OWNERDRAW, ""});
        t.controls.push_back({D::IDC_NO0 + r, ControlKind::Button, 276, 6 + kRowStep * r, 100, 17, BS_OWNERDRAW, ""});
    }
    // The static ids run from IDC_CAPTION0 to IDC_KIND6_CAPTION, nine controls, matching the nine
    // entries of m_lbl. All of them start at one placeholder spot, and SetupControls moves the
    // ones a page uses. Only the duration value label gets SS_NOTIFY, because its click opens the
    // list.
    for (int id = D::IDC_CAPTION0; id <= D::IDC_KIND6_CAPTION; ++id)
        t.controls.push_back({id, ControlKind::Static, 14, 9, 130, 14, id == D::IDC_DURATION_VALUE ? SS_NOTIFY : 0u, ""});
    t.controls.push_back({D::IDC_ATTACH, ControlKind::Button, 241, 396, 160, 22, BS_OWNERDRAW, ""});
    return t;
}

CSetupEventActionDlg::CSetupEventActionDlg(int action, const DialogTemplate* tpl)
    : CSetupPage(tpl, kBackground), m_nAction(action)
{
}

CSetupEventAction1Dlg::CSetupEventAction1Dlg() : CSetupEventActionDlg(1, &kTemplates[0]) {}
CSetupEventAction2Dlg::CSetupEventAction2Dlg() : CSetupEventActionDlg(2, &kTemplates[1]) {}
CSetupEventAction3Dlg::CSetupEventAction3Dlg() : CSetupEventActionDlg(3, &kTemplates[2]) {}

// Caption ids follow m_lbl's index, which lets Caption(id) index m_lbl by id - IDC_CAPTION0.
void CSetupEventActionDlg::DoDataExchange()
{
    for (int r = 0; r < kRows; ++r) {
        SubclassDlgItem(IDC_YES0 + r, &m_btnYes[std::size_t(r)]);
        SubclassDlgItem(IDC_NO0 + r, &m_btnNo[std::size_t(r)]);
    }
    for (std::size_t i = 0; i < m_lbl.size(); ++i)
        SubclassDlgItem(IDC_CAPTION0 + int(i), &m_lbl[i]);
    SubclassDlgItem(IDC_ATTACH, &m_btnAttach);
}

// Rows 0-3 use the action's column of the event block: for action 2, row 3 is offset + cols + 3.
// Row 4 takes one byte per action and row 6 a single byte. The duration row 5 and any other row
// give -1, so callers must handle it before indexing the record.
int CSetupEventActionDlg::RowOffset(int row) const
{
    const int n = m_nAction - 1;
    if (row >= 0 && row < 4)
        return setupdb::kEventAction.offset + setupdb::kEventAction.cols * n + row;
    if (row == kKind5Row)
        return setupdb::kEventActionRow5.offset + n;
    if (row == kKind6Row)
        return setupdb::kEventAction3Row6.offset;
    return -1;
}

// Rows 0-3 are always shown. Rows 4-6 follow the flags SetupControls sets, so they read false
// before it runs.
bool CSetupEventActionDlg::RowShown(int row) const
{
    if (row >= 0 && row < 4)
        return true;
    if (row == kKind5Row)
        return m_bKind5;
    if (row == kDurationRow)
        return m_bDurationButtons;
    if (row == kKind6Row)
        return m_bKind6;
    return false;
}

// Action 1 stores no duration and reads as 0.
std::uint32_t CSetupEventActionDlg::Duration() const
{
    if (m_nAction == 2)
        return Db().Get(setupdb::kEventAction2Duration);
    if (m_nAction == 3)
        return Db().Get(setupdb::kEventAction3Duration);
    return 0;
}

// Action 1 writes nothing.
void CSetupEventActionDlg::SetDuration(std::uint32_t seconds)
{
    if (m_nAction == 2)
        Db().Set(setupdb::kEventAction2Duration, 0, seconds);
    else if (m_nAction == 3)
        Db().Set(setupdb::kEventAction3Duration, 0, seconds);
}

// Must run before any handler, since RowShown, PaintOver and OnYes/OnNo read the flags set here.
// For actions 2 and 3, m_bKind5 and m_bDurationButtons are always equal. So row 4's caption and
// the duration caption never share the y = 101 line.
void CSetupEventActionDlg::SetupControls()
{
    // The tests of the recorder, once.
    const SetupProduct product = m_pFrame->Product();
    const bool above46 = FirmwareAbove(m_pFrame->m_nMajor, m_pFrame->m_nMinor, 4, 6);
    m_bKind5 = above46;
    m_bDurationButtons = HasDuration() && above46;
    m_bKind6 = m_nAction == 3
               && (m_pFrame->IsSubProduct6() || (Client() && product.subMajor == 5 && m_pFrame->m_nMajor >= 5));
    m_bmpStripe.LoadBitmap(kStripeBitmap);

    for (int r = 0; r < kRows; ++r) {
        const int y = 6 + kRowStep * r;
        CTextImageButton& yes = m_btnYes[std::size_t(r)];
        CTextImageButton& no = m_btnNo[std::size_t(r)];
        // The duration row's Yes carries the zero-duration text instead of plain Yes.
        setuplook::SwitchButton(yes, setuplook::kOnBitmap, r == kDurationRow ? kZeroDurationText : kYesText,
                                Place(175, y, 100, 17));
        setuplook::SwitchButton(no, setuplook::kOffBitmap, kNoText, Place(276, y, 100, 17));
        // The duration row has no byte (-1) and gets its selection from ShowDurationRow. Elsewhere
        // a record byte of 1 selects Yes and any other value selects No.
        const int offset = RowOffset(r);
        if (offset >= 0)
            setuplook::SelectOne({&yes, &no}, Db().Data()[offset] == 1 ? 0 : 1);
        const int shown = RowShown(r) ? SW_SHOW : SW_HIDE;
        yes.ShowWindow(shown);
        no.ShowWindow(shown);
    }

    // Hides all nine captions first, so the ones this action, firmware or product leaves unused
    // stay hidden.
    for (CSkinLabel& l : m_lbl)
        l.ShowWindow(SW_HIDE);
    for (int k = 0; k < 4; ++k) {
        setuplook::CaptionLabel(m_lbl[std::size_t(k)], Text(kKindTexts[k]), Place(14, 9 + kRowStep * k, 130, 14));
        m_lbl[std::size_t(k)].ShowWindow(SW_SHOW);
    }
    // Action 1 has no duration: its kind-5 caption takes the duration caption's id.
    CSkinLabel& kind5 = Caption(m_nAction == 1 ? IDC_DURATION_CAPTION : IDC_KIND5_CAPTION);
    if (m_bKind5) {
        setuplook::CaptionLabel(kind5, Text(kKind5Text), Place(14, 101, 130, 14));
        kind5.ShowWindow(SW_SHOW);
    }
    if (HasDuration()) {
        CSkinLabel& caption = Caption(IDC_DURATION_CAPTION);
        // With duration buttons, row 4 holds kind 5, so the duration caption moves down to row 5's
        // line (124). Otherwise it takes row 4's line (101), with the value label and seconds unit
        // beside it.
        setuplook::CaptionLabel(caption, Text(kDurationText), Place(14, m_bDurationButtons ? 124 : 101, 130, 14));
        caption.ShowWindow(SW_SHOW);
        if (!m_bDurationButtons) {
            CSkinLabel& value = Caption(IDC_DURATION_VALUE);
            setuplook::ValueLabel(value, QString::number(Duration()), Place(225, 100, 100, 14));
            setuplook::ReadOutLabel(Caption(IDC_DURATION_UNIT), Text(kSecondsText), Place(350, 100, 40, 14));
            value.ShowWindow(SW_SHOW);
            Caption(IDC_DURATION_UNIT).ShowWindow(SW_SHOW);
        }
        ShowDurationRow();
    }
    if (m_bKind6) {
        CSkinLabel& kind6 = Caption(IDC_KIND6_CAPTION);
        setuplook::CaptionLabel(kind6, Text(kKind6Text), Place(14, 147, 130, 14));
        kind6.ShowWindow(SW_SHOW);
    }

    setuplook::TextButton(m_btnAttach, kAttachBitmap, kAttachText, Place(241, 396, 160, 22));
    // Shown only for action 1 from firmware major 5. OnCommand tests the same condition again
    // before acting.
    m_btnAttach.ShowWindow(m_nAction == 1 && m_pFrame->m_nMajor >= 5 ? SW_SHOW : SW_HIDE);
}

void CSetupEventActionDlg::ShowDurationRow()
{
    // Returns at once unless the duration row is shown, so callers need not test the firmware.
    if (!m_bDurationButtons)
        return;
    CTextImageButton& yes = m_btnYes[kDurationRow];
    CTextImageButton& no = m_btnNo[kDurationRow];
    const std::uint32_t seconds = Duration();
    // 0 is Yes, with an empty No; any other value is No with its seconds.
    no.SetText(38, seconds == 0 ? QString() : SecondsCaption(seconds), 0);
    // At 45 seconds, No reads 45 plus the seconds text and is selected. At 0, No is blank and Yes
    // is selected.
    setuplook::SelectOne({&yes, &no}, seconds == 0 ? 0 : 1);
}

// Draws a stripe behind each shown row. Rows 0-3 always get one. Row 4's line gets one when a
// duration or kind 5 exists, since it holds the value label on older firmware. Row 5 gets one with
// duration buttons and row 6 with kind 6.
void CSetupEventActionDlg::PaintOver(Dc& dc)
{
    std::vector<int> stripes = {5, 28, 51, 74};
    if (HasDuration() || m_bKind5)
        stripes.push_back(97);
    if (HasDuration() && m_bDurationButtons)
        stripes.push_back(120);
    if (m_bKind6)
        stripes.push_back(143);
    for (int y : stripes)
        m_skin.DrawSkinBitmap(&dc, &m_bmpStripe, 2, y, 402, y + 19, true, 0);
}

// Hidden rows ignore clicks. On the duration row, Yes means a zero duration and clears the No
// caption; other rows write byte 1.
void CSetupEventActionDlg::OnYes(int row)
{
    if (!RowShown(row))
        return;
    // An open duration slider hands its value over first, so that it cannot
    // overwrite the Yes chosen after it.
    if (HasDuration())
        m_pFrame->ClosePopups();
    setuplook::SelectOne({&m_btnYes[std::size_t(row)], &m_btnNo[std::size_t(row)]}, 0);
    if (row == kDurationRow) {
        SetDuration(0);
        m_btnNo[kDurationRow].SetText(38, QString(), 0);
        m_btnNo[kDurationRow].Invalidate();
        return;
    }
    // RowOffset is valid here: rows 4 and 6 get this far only when shown, and row 5 returned
    // above.
    Db().Data()[RowOffset(row)] = 1;
}

// Selects No at once. On the duration row nothing is written here: the value comes back through
// ApplySliderValue, and the slider starts from the stored duration capped at 999.
void CSetupEventActionDlg::OnNo(int row)
{
    if (!RowShown(row))
        return;
    CTextImageButton& no = m_btnNo[std::size_t(row)];
    setuplook::SelectOne({&m_btnYes[std::size_t(row)], &no}, 1);
    if (row == kDurationRow) {
        AskSlider(kDurationRow, no, no.m_ptPress, int(std::min<std::uint32_t>(Duration(), kMaxDuration)),
                  kMinDuration, kMaxDuration, 328);
        return;
    }
    // Other rows write byte 0 and then close any open pop-up.
    Db().Data()[RowOffset(row)] = 0;
    if (HasDuration())
        m_pFrame->ClosePopups();
}

void CSetupEventActionDlg::ApplyListChoice(int row, int index)
{
    // Only the list opened from the duration value label (tagged row 0 in OnCommand) applies. That
    // label is used only by actions 2 and 3 without duration buttons. For example, index 3 stores
    // 60 seconds.
    if (row != 0 || !HasDuration() || m_bDurationButtons)
        return;
    // An index the list has no entry for stands for its first duration.
    const bool known = index >= 0 && index < int(kDurations.size());
    const int seconds = known ? kDurations[std::size_t(index)] : kDurations[0];
    SetDuration(std::uint32_t(seconds));
    Caption(IDC_DURATION_VALUE).SetText(QString::number(seconds));
}

// Only the first slider value is used. It is clamped to 1..999 (0 stores 1, 1500 stores 999),
// stored, and the row is redrawn with the new seconds.
void CSetupEventActionDlg::ApplySliderValue(int row, int first, int second, int third)
{
    (void)second;
    (void)third;
    if (row != kDurationRow || !m_bDurationButtons)
        return;
    SetDuration(std::uint32_t(std::clamp(first, kMinDuration, kMaxDuration)));
    ShowDurationRow();
    m_btnNo[kDurationRow].Invalidate();
}

void CSetupEventActionDlg::OnCommand(int id, int code)
{
    // Only clicks are handled. Ids map to rows by subtraction: 552 is Yes of row 2 and 575 is No
    // of row 5.
    if (code != BN_CLICKED)
        return;
    if (id >= IDC_YES0 && id < IDC_YES0 + kRows)
        OnYes(id - IDC_YES0);
    else if (id >= IDC_NO0 && id < IDC_NO0 + kRows)
        OnNo(id - IDC_NO0);
    else if (id == IDC_DURATION_VALUE && HasDuration() && !m_bDurationButtons) {
        CSkinLabel& value = Caption(IDC_DURATION_VALUE);
        // An empty value label opens no list.
        if (value.GetWindowText().isEmpty())
            return;
        QStringList items;
        for (int s : kDurations)
            items << QString::number(s);
        // The list is tagged as row 0, which ApplyListChoice checks when the choice comes back.
        AskList(0, value, items, 70);
    } else if (id == IDC_ATTACH && m_nAction == 1 && m_pFrame->m_nMajor >= 5)
        m_pFrame->ShowAttachChannelPage();
}
