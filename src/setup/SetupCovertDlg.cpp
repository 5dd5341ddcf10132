/*
 * Builds the covert page and, through MakeTemplate and the protected constructor, any page of the
 * same On/Off rows over another one-byte-per-channel field. m_field is fixed at construction and
 * every read and write goes through it, so a page built this way supplies only its template,
 * background and field. A click flows from OnCommand to SetCovert, which writes the byte and
 * redraws each affected row through ShowRowState.
 */
#include "setup/SetupCovertDlg.h"

using namespace platform;

namespace {

constexpr int kRowStep = SetupChannelRows::kRowStep;

const DialogTemplate kCovertTemplate = CSetupCovertDlg::MakeTemplate(CSetupCovertDlg::IDD);

} // namespace

DialogTemplate CSetupCovertDlg::MakeTemplate(int idd)
{
    DialogTemplate t{idd, CSetupPage::kWidth, CSetupPage::kHeight, WS_CHILD, "", {}};
    SetupChannelRows::AddToTemplate(t);
    for (int i = 0; i < SetupChannelRows::kRows; ++i) {
        // Row i's buttons sit at y = 6 + kRowStep x i: On at x 135, Off at x 236, both
        // owner-drawn.
        const int y = 6 + kRowStep * i;
        t.controls.push_back({IDC_ON0 + i, ControlKind::Button, 135, y, 100, 17, BS_OWNERDRAW, ""});
        t.controls.push_back({IDC_OFF0 + i, ControlKind::Button, 236, y, 100, 17, BS_OWNERDRAW, ""});
    }
    return t;
}

// The public page is the covert field with its own template and background.
CSetupCovertDlg::CSetupCovertDlg() : CSetupCovertDlg(&kCovertTemplate, kBackground, setupdb::kCamCovert) {}

CSetupCovertDlg::CSetupCovertDlg(const DialogTemplate* tpl, unsigned background, setupdb::Bytes field)
    : CSetupPage(tpl, background), m_field(field)
{
}

void CSetupCovertDlg::DoDataExchange()
{
    m_rows.Subclass(*this);
    for (int i = 0; i < SetupChannelRows::kRows; ++i) {
        SubclassDlgItem(IDC_ON0 + i, &m_btnOn[std::size_t(i)]);
        SubclassDlgItem(IDC_OFF0 + i, &m_btnOff[std::size_t(i)]);
    }
}

void CSetupCovertDlg::SetupControls()
{
    m_rows.Setup(ChannelCount());
    for (int i = 0; i < SetupChannelRows::kRows; ++i) {
        // Rows past ChannelCount are styled and given their state too.
        setuplook::SwitchRow(m_btnOn[std::size_t(i)], m_btnOff[std::size_t(i)], i, i < ChannelCount());
        ShowRowState(i);
    }
}

void CSetupCovertDlg::ShowRowState(int row)
{
    // Only 1 is covert: any other value shows as Off and stays until the row is set.
    const bool covert = Db().Get(m_field, row) == 1;
    m_btnOn[std::size_t(row)].SetState(covert ? 1 : 0);
    m_btnOff[std::size_t(row)].SetState(covert ? 0 : 1);
}

void CSetupCovertDlg::SetCovert(int row, bool covert)
{
    for (int r : m_rows.RowsFollowing(row)) {
        // Only 1 or 0 is ever written, so a row once set shows its stored value exactly.
        Db().Set(m_field, r, covert ? 1 : 0);
        ShowRowState(r);
    }
}

void CSetupCovertDlg::OnCommand(int id, int code)
{
    // Tick-box commands are consumed by the channel rows first. Only clicks go on.
    if (m_rows.OnCommand(id, code) || code != BN_CLICKED)
        return;
    // The row is the offset of the id from its button block's first id.
    if (id >= IDC_ON0 && id < IDC_ON0 + SetupChannelRows::kRows)
        SetCovert(id - IDC_ON0, true);
    else if (id >= IDC_OFF0 && id < IDC_OFF0 + SetupChannelRows::kRows)
        SetCovert(id - IDC_OFF0, false);
}
