/*
 * Builds the on-screen display page from a dialog template with twelve statics (ids 790 to 801),
 * two On / Off button pairs and the tick-box rows. A setup pass then fills five option lists and
 * places their caption and value labels. Each list and switch reads and writes one byte of the
 * frame's record: list 0 at the first setting's offset, the switches at offsets 1 and 2, list 1 at
 * offset 3, and lists 2 to 4 in the second setting. A click on a value label asks the frame for
 * the list pop-up, whose answer returns through ApplyListChoice. On and Off go through the
 * ticked-row rule.
 */
#include "setup/SetupOsdDlg.h"

#include "setup/RemoteSetupDlg.h"
#include "setup/SetupMenuLayout.h"
#include "setup/SetupValues.h"

using namespace platform;
using setuplook::Place;
using setuplook::Text;

namespace {

constexpr unsigned kSecondsText = 5341, kMinuteText = 5351, kAlwaysText = 5343;
constexpr unsigned kListCaptions[CSetupOsdDlg::kLists] = {5450, 5811, 5901, 5121, 5903};
constexpr unsigned kSwitchCaptions[CSetupOsdDlg::kSwitches] = {5451, 5452};
// Each list row's pop-up width.
constexpr int kListWidths[CSetupOsdDlg::kLists] = {160, 60, 160, 100, 100};



const DialogTemplate kOsdTemplate = [] {
    using D = CSetupOsdDlg;
    DialogTemplate t{D::IDD, CSetupPage::kWidth, CSetupPage::kHeight, WS_CHILD, "", {}};
    // Tick boxes start at y 30, level with the switches at 29 and 52. There are no channel labels,
    // because m_rows is built with label base 0 and this page's own captions and values use the
    // ids from 790.
    SetupChannelRows::AddToTemplate(t, 30, false);
    for (int id = D::IDC_CAPTION_LIST0; id <= D::IDC_VALUE_LIST2 + 2; ++id) {
        // The value labels 793, 795 and 799 to 801 get SS_NOTIFY so that a click on them is
        // reported. Every static starts at (26, 9), and SetupControls moves the ones it shows.
        const bool value = id == D::IDC_VALUE_LIST0 || id == D::IDC_VALUE_LIST1 || id >= D::IDC_VALUE_LIST2;
        t.controls.push_back({id, ControlKind::Static, 26, 9, 124, 14, value ? SS_NOTIFY : 0u, ""});
    }
    for (int r = 0; r < D::kSwitches; ++r) {
        t.controls.push_back({D::IDC_ON0 + r, ControlKind::Button, 175, 29 + 23 * r, 100, 17, BS_OWNERDRAW, ""});
        t.controls.push_back({D::IDC_OFF0 + r, ControlKind::Button, 276, 29 + 23 * r, 100, 17, BS_OWNERDRAW, ""});
    }
    return t;
}();

} // namespace

CSetupOsdDlg::CSetupOsdDlg() : CSetupPage(&kOsdTemplate, kBackgroundShort) {}

// Row 0 and row 1 sit around the two switch bytes, which are at offsets 1 and 2. Rows 2 to 4 are
// consecutive in the second setting, so row 3 gives kOsdSetting2.offset + 1. Any other row gives
// -1, so callers must range-check first.
int CSetupOsdDlg::ListOffset(int row)
{
    switch (row) {
    case 0: return setupdb::kOsdSetting.offset;
    case 1: return setupdb::kOsdSetting.offset + 3;
    case 2:
    case 3:
    case 4: return setupdb::kOsdSetting2.offset + row - 2;
    default: return -1;
    }
}

// Rows past 4 are clamped to 801, and negative rows to 799, so the result is always one of the
// page's labels.
CSkinLabel& CSetupOsdDlg::ValueLabel(int row)
{
    switch (row) {
    case 0: return Label(IDC_VALUE_LIST0);
    case 1: return Label(IDC_VALUE_LIST1);
    default: return Label(IDC_VALUE_LIST2 + std::clamp(row, 2, 4) - 2);
    }
}

void CSetupOsdDlg::DoDataExchange()
{
    m_rows.Subclass(*this);
    for (std::size_t i = 0; i < m_lbl.size(); ++i)
        SubclassDlgItem(IDC_CAPTION_LIST0 + int(i), &m_lbl[i]);
    for (int r = 0; r < kSwitches; ++r) {
        SubclassDlgItem(IDC_ON0 + r, &m_btnOn[std::size_t(r)]);
        SubclassDlgItem(IDC_OFF0 + r, &m_btnOff[std::size_t(r)]);
    }
}

void CSetupOsdDlg::SetupControls()
{
    // 4.4 and 5.0 qualify, 4.3 does not. OnInitDialog has already loaded the short background
    // before SetupControls runs, so the long one replaces it here and the page is repainted.
    m_bMore = FirmwareAbove(m_pFrame->m_nMajor, m_pFrame->m_nMinor, 4, 3);
    if (m_bMore) {
        m_bmpBack.LoadBitmap(kBackgroundLong);
        Invalidate();
    }

    // The lists (an item holds at most 29 characters).
    const QString seconds = Text(kSecondsText), minute = Text(kMinuteText);
    const QString off = setupvalue::ItemResText(setuplook::kOffText), always = setupvalue::ItemResText(kAlwaysText);
    // Trims each composed item to the list's character limit.
    const auto item = [](const QString& s) { return s.left(setupvalue::kItemChars); };
    m_lists[0] = {off, item("5 " + seconds), item("10 " + seconds), always};
    m_lists[1] = {"0", "1", "2", "3", "4", "5", "6"};
    m_lists[2] = {off, item("5" + seconds), item("10" + seconds), always};
    m_lists[3] = {item("1" + minute), item("5" + minute)};
    m_lists[4] = m_lists[3];

    // Only two tick rows are shown, one beside each switch, so the ticked-row rule covers just
    // those two rows.
    m_rows.Setup(kSwitches);
    // Hiding every label first keeps the captions and values of rows 2 to 4 hidden on older
    // firmware.
    for (CSkinLabel& l : m_lbl)
        l.ShowWindow(SW_HIDE);
    // Row 1 of the lists moves below rows 2 to 4 when they are shown.
    const int list1Y = m_bMore ? 146 : 77;
    const int listY[kLists] = {8, list1Y, 77, 100, 123};
    const int captionIds[kLists] = {IDC_CAPTION_LIST0, IDC_CAPTION_LIST1, IDC_CAPTION_LIST2, IDC_CAPTION_LIST2 + 1,
                                    IDC_CAPTION_LIST2 + 2};
    for (int r = 0; r < kLists; ++r) {
        const bool shown = r < 2 || m_bMore;
        if (!shown)
            continue;
        CSkinLabel& caption = Label(captionIds[r]);
        setuplook::CaptionLabel(caption, Text(kListCaptions[r]), Place(26, listY[r] + 1, 124, 14));
        // The value label shows the list item selected by the record byte at the row's offset.
        setuplook::ValueLabel(ValueLabel(r), setupvalue::ItemText(m_lists[std::size_t(r)], Db().Data()[ListOffset(r)]),
                              Place(185, listY[r], 155, 14));
        caption.ShowWindow(SW_SHOW);
        ValueLabel(r).ShowWindow(SW_SHOW);
    }
    for (int r = 0; r < kSwitches; ++r) {
        const int y = 29 + 23 * r;
        CSkinLabel& caption = Label(IDC_CAPTION_SWITCH0 + r);
        setuplook::CaptionLabel(caption, Text(kSwitchCaptions[r]), Place(26, y + 3, 124, 14));
        caption.ShowWindow(SW_SHOW);
        setuplook::SwitchButton(m_btnOn[std::size_t(r)], setuplook::kOnBitmap, setuplook::kOnText, Place(175, y, 100, 17));
        setuplook::SwitchButton(m_btnOff[std::size_t(r)], setuplook::kOffBitmap, setuplook::kOffText,
                                Place(276, y, 100, 17));
        ShowSwitch(r);
    }
}

void CSetupOsdDlg::ShowSwitch(int row)
{
    // Only a byte of exactly 1 selects On; 0 or any other value selects Off.
    const bool on = Db().Data()[setupdb::kOsdSetting.offset + 1 + row] == 1;
    setuplook::SelectOne({&m_btnOn[std::size_t(row)], &m_btnOff[std::size_t(row)]}, on ? 0 : 1);
}

void CSetupOsdDlg::SetSwitch(int row, bool on)
{
    // Example: if row 0 and row 1 are both ticked, pressing On in row 0 writes 1 to both bytes. If
    // row 0 is unticked, only its own byte changes.
    for (int i : m_rows.RowsFollowing(row)) {
        Db().Data()[setupdb::kOsdSetting.offset + 1 + i] = on ? 1 : 0;
        ShowSwitch(i);
    }
}

void CSetupOsdDlg::ApplyListChoice(int row, int index)
{
    // Rows 2 to 4 take no answer when their labels are not shown.
    if (row < 0 || row >= kLists || (row >= 2 && !m_bMore))
        return;
    const QStringList& items = m_lists[std::size_t(row)];
    if (index < 0 || index >= items.size())
        return;
    // The byte stores the item's index, the same value SetupControls reads back.
    Db().Data()[ListOffset(row)] = std::uint8_t(index);
    ValueLabel(row).SetText(items[index]);
}

void CSetupOsdDlg::OnCommand(int id, int code)
{
    // All Check and Return All are handled by the rows. Everything else acts only on a click.
    if (m_rows.OnCommand(id, code) || code != BN_CLICKED)
        return;
    if (id >= IDC_ON0 && id < IDC_ON0 + kSwitches) {
        SetSwitch(id - IDC_ON0, true);
        return;
    }
    if (id >= IDC_OFF0 && id < IDC_OFF0 + kSwitches) {
        SetSwitch(id - IDC_OFF0, false);
        return;
    }
    for (int r = 0; r < kLists; ++r) {
        CSkinLabel& label = ValueLabel(r);
        // A label with no text opens no pop-up.
        if (label.GetDlgCtrlID() != id || (r >= 2 && !m_bMore) || label.GetWindowText().isEmpty())
            continue;
        AskList(r, label, m_lists[std::size_t(r)], kListWidths[r]);
        return;
    }
}
