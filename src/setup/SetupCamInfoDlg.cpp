/*
 * Builds and runs the camera information page from the shared channel rows plus one clickable
 * value label per row. SetupControls fills the labels from the camera-present bytes, and a click
 * on a visible row's label opens a two-item list. The list's answer comes back through
 * ApplyListChoice. It writes the choice to the clicked row and the rows that follow it and, on
 * absent, zeroes every byte AbsentClears names. SetupControls styles the labels that
 * DoDataExchange subclassed.
 */
#include "setup/SetupCamInfoDlg.h"

#include "setup/RemoteSetupDlg.h"
#include "setup/SetupValues.h"

using namespace platform;

namespace {

// SetupControls puts the absent text at index 0 and the present text at 1, so a list index is the
// very byte written to the record.
constexpr unsigned kAbsentText = 6041, kPresentText = 6040;

const DialogTemplate kCamInfoTemplate = [] {
    using D = CSetupCamInfoDlg;
    DialogTemplate t{D::IDD, CSetupPage::kWidth, CSetupPage::kHeight, WS_CHILD, "", {}};
    SetupChannelRows::AddToTemplate(t);
    for (int i = 0; i < SetupChannelRows::kRows; ++i)
        t.controls.push_back(
            {D::IDC_VALUE0 + i, ControlKind::Static, 165, 8 + SetupChannelRows::kRowStep * i, 122, 14, SS_NOTIFY, ""});
    return t;
}();

} // namespace

CSetupCamInfoDlg::CSetupCamInfoDlg() : CSetupPage(&kCamInfoTemplate, kBackground) {}

std::vector<int> CSetupCamInfoDlg::AbsentClears(int channel, bool subProduct6)
{
    std::vector<int> out;
    // An out-of-range channel gets an empty list, so the caller clears nothing.
    if (channel < 0 || channel >= SetupChannelRows::kRows)
        return out;
    // Record mode 1 is left out here and added below only when the recorder is not sub-product 6.
    for (int mode : {0, 2, 3, 4, 5}) {
        out.push_back(setupdb::kRecModeRate[mode].offset + channel);
        out.push_back(setupdb::kRecModeAudio[mode].offset + channel);
    }
    if (subProduct6) {
        for (int p = 0; p < 4; ++p) {
            // The alarm-profile tables hold `cols` bytes per profile, so profile p's byte for the
            // channel is offset + cols x p + channel. For channel 2 this gives 10 + 8 = 18
            // offsets, against 10 + 2 = 12 otherwise.
            out.push_back(setupdb::kAlarmProfileRate.offset + setupdb::kAlarmProfileRate.cols * p + channel);
            out.push_back(setupdb::kAlarmProfileAudio.offset + setupdb::kAlarmProfileAudio.cols * p + channel);
        }
    } else {
        out.push_back(setupdb::kRecModeRate[1].offset + channel);
        out.push_back(setupdb::kRecModeAudio[1].offset + channel);
    }
    return out;
}

void CSetupCamInfoDlg::DoDataExchange()
{
    m_rows.Subclass(*this);
    for (int i = 0; i < SetupChannelRows::kRows; ++i)
        SubclassDlgItem(IDC_VALUE0 + i, &m_lblValue[std::size_t(i)]);
}

void CSetupCamInfoDlg::SetupControls()
{
    SetClosePopupsOnPress(true);
    m_options = QStringList{setupvalue::ItemResText(kAbsentText), setupvalue::ItemResText(kPresentText)};
    m_rows.Setup(ChannelCount());
    for (int i = 0; i < SetupChannelRows::kRows; ++i) {
        const int y = 8 + SetupChannelRows::kRowStep * i;
        CSkinLabel& label = m_lblValue[std::size_t(i)];
        // Any nonzero byte shows as present; the byte itself is not rewritten here.
        setuplook::ValueLabel(label, m_options[Db().Get(setupdb::kCamPresent, i) != 0 ? 1 : 0],
                              Rect(165, y, 165 + 122, y + 14));
        // Rows past ChannelCount are still filled but hidden.
        label.ShowWindow(i < ChannelCount() ? SW_SHOW : SW_HIDE);
    }
}

void CSetupCamInfoDlg::ApplyListChoice(int row, int index)
{
    // Any index but the two options is ignored, so nothing is written.
    if (index != 0 && index != 1)
        return;
    for (int i : m_rows.RowsFollowing(row)) {
        m_lblValue[std::size_t(i)].SetText(m_options[index]);
        Db().Set(setupdb::kCamPresent, i, std::uint8_t(index));
        // Only absent clears bytes; choosing present leaves the cleared rates and audio at zero.
        if (index == 0)
            for (int offset : AbsentClears(i, m_pFrame->IsSubProduct6()))
                Db().Data()[offset] = 0;
    }
}

void CSetupCamInfoDlg::OnCommand(int id, int code)
{
    // Tick-box commands of the channel rows are taken first. Only clicks go further.
    if (m_rows.OnCommand(id, code) || code != BN_CLICKED)
        return;
    const int row = id - IDC_VALUE0;
    // Clicks on rows past ChannelCount open nothing.
    if (row >= 0 && row < ChannelCount())
        AskList(row, m_lblValue[std::size_t(row)], m_options, 180);
}
