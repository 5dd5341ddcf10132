/*
 * Implements the shared per-channel On/Off page and its two concrete pages. SwitchRowsModel reads
 * and writes one byte per channel from a base offset through the host, and writes nothing when
 * built non-editable. The dialog builds its model in SetupControls, routes clicks through the
 * shared rows first, and redraws only the rows the model reports written. Each subclass supplies
 * the offset and permission through MakeModel and the Prev target through OnPrev.
 */
#include "setup/system/SetupSwitchRowsDlg.h"

#include "setup/RemoteSetupDlg.h"
#include "setup/system/SetupNavigation.h"

#include <algorithm>

using namespace platform;

// ---------------------------------------------------------------------------
// SwitchRowsModel

SwitchRowsModel::SwitchRowsModel(SetupPageHost& host, int offset, bool editable)
    : m_host(host), m_nOffset(offset), m_bEditable(editable)
{
}

// Bounds come from kRows, not the channel count, so rows past the recorder's channels still read
// their byte.
bool SwitchRowsModel::IsOn(int row) const
{
    return row >= 0 && row < SetupChannelRows::kRows && m_host.Byte(m_nOffset + row) == 1;
}

// Rows outside 0 to the channel count, or whose SetByte fails, are left out of the result; a row
// listed twice is written and returned twice.
std::vector<int> SwitchRowsModel::Set(const std::vector<int>& rows, bool on)
{
    std::vector<int> written;
    if (!m_bEditable)
        return written;
    for (int r : rows)
        if (r >= 0 && r < m_host.Facts().channels && m_host.SetByte(m_nOffset + r, on ? 1 : 0))
            written.push_back(r);
    return written;
}

// ---------------------------------------------------------------------------
// CSetupSwitchRowsDlg

namespace {

constexpr int kRowStep = SetupChannelRows::kRowStep;
constexpr unsigned kPrevText = 5583;

} // namespace

// Row i puts On at x 135 and Off at x 236 on y 6 + kRowStep * i; the ids IDC_ON0 + i and IDC_OFF0
// + i stay apart only while kRows is at most 20.
DialogTemplate CSetupSwitchRowsDlg::MakeTemplate(int id)
{
    DialogTemplate t{id, CSetupPage::kWidth, CSetupPage::kHeight, WS_CHILD, "", {}};
    SetupChannelRows::AddToTemplate(t);
    for (int i = 0; i < SetupChannelRows::kRows; ++i) {
        const int y = 6 + kRowStep * i;
        t.controls.push_back({IDC_ON0 + i, ControlKind::Button, 135, y, 100, 17, BS_OWNERDRAW, ""});
        t.controls.push_back({IDC_OFF0 + i, ControlKind::Button, 236, y, 100, 17, BS_OWNERDRAW, ""});
    }
    t.controls.push_back({IDC_PREV, ControlKind::Button, 304, 396, 97, 22, BS_OWNERDRAW, ""});
    return t;
}

CSetupSwitchRowsDlg::CSetupSwitchRowsDlg(const DialogTemplate* tpl, unsigned background)
    : CSystemSetupPage(tpl, background)
{
}

void CSetupSwitchRowsDlg::DoDataExchange()
{
    m_rows.Subclass(*this);
    for (int i = 0; i < SetupChannelRows::kRows; ++i) {
        SubclassDlgItem(IDC_ON0 + i, &m_btnOn[std::size_t(i)]);
        SubclassDlgItem(IDC_OFF0 + i, &m_btnOff[std::size_t(i)]);
    }
    SubclassDlgItem(IDC_PREV, &m_btnPrev);
}

void CSetupSwitchRowsDlg::SetupControls()
{
    // MakeModel needs Host(), so the model is made here and not in the constructor, and before
    // ShowRowState, which dereferences it.
    m_model.emplace(MakeModel());
    m_rows.Setup(ChannelCount());
    for (int i = 0; i < SetupChannelRows::kRows; ++i) {
        setuplook::SwitchRow(m_btnOn[std::size_t(i)], m_btnOff[std::size_t(i)], i, i < ChannelCount());
        ShowRowState(i);
    }
    setuplook::TextButton(m_btnPrev, setuplook::kRowButtonBitmap, kPrevText, Rect(304, 396, 401, 418));
}

void CSetupSwitchRowsDlg::ShowRowState(int row)
{
    const bool on = m_model->IsOn(row);
    m_btnOn[std::size_t(row)].SetState(on ? 1 : 0);
    m_btnOff[std::size_t(row)].SetState(on ? 0 : 1);
}

void CSetupSwitchRowsDlg::OnCommand(int id, int code)
{
    // The shared row controls get the first claim on every command; only unclaimed clicks go on.
    if (m_rows.OnCommand(id, code) || code != BN_CLICKED)
        return;
    if (id == IDC_PREV) {
        OnPrev();
        return;
    }
    const bool on = id >= IDC_ON0 && id < IDC_ON0 + SetupChannelRows::kRows;
    const bool off = id >= IDC_OFF0 && id < IDC_OFF0 + SetupChannelRows::kRows;
    if (!on && !off)
        return;
    // For example, id 573 is Off for row 3; the value goes to the rows RowsFollowing gives for it,
    // and only rows actually written are redrawn.
    const int row = on ? id - IDC_ON0 : id - IDC_OFF0;
    for (int r : m_model->Set(m_rows.RowsFollowing(row), on))
        ShowRowState(r);
}

// ---------------------------------------------------------------------------
// The two pages

namespace {

// Kept at namespace scope so the pointer each page's constructor receives stays valid for the
// page's life.
const DialogTemplate kDeinterlaceTemplate = CSetupSwitchRowsDlg::MakeTemplate(CSetupDeinterlaceDlg::IDD);
const DialogTemplate kLiveChannelTemplate = CSetupSwitchRowsDlg::MakeTemplate(CSetupLiveChannelDlg::IDD);
constexpr unsigned kRowsBackground = 1721;

} // namespace

CSetupDeinterlaceDlg::CSetupDeinterlaceDlg() : CSetupSwitchRowsDlg(&kDeinterlaceTemplate, kRowsBackground) {}

SwitchRowsModel CSetupDeinterlaceDlg::MakeModel()
{
    return SwitchRowsModel(Host(), kField, true);
}

void CSetupDeinterlaceDlg::OnPrev()
{
    if (Frame())
        NavigateSetupPage(*Frame(), Slot(), IDC_PREV);
}

CSetupLiveChannelDlg::CSetupLiveChannelDlg() : CSetupSwitchRowsDlg(&kLiveChannelTemplate, kRowsBackground) {}

int CSetupLiveChannelDlg::Account() const
{
    // The account the page edits, one of the eight of the table.
    return std::clamp(Args().account, 0, 7);
}

SwitchRowsModel CSetupLiveChannelDlg::MakeModel()
{
    // Without a connection the logged-in account is unknown: nothing may change
    // (the page is reached only through a connection).
    const SetupConnectionFacts& f = Host().Facts();
    // Account 3, for example, starts at byte 6616 + 48 = 6664, so its channel 2 is byte 6666.
    return SwitchRowsModel(Host(), kField + 16 * Account(), f.connected && f.account >= 0 && f.account <= 1);
}

void CSetupLiveChannelDlg::OnPrev()
{
    if (Frame())
        NavigateSetupPage(*Frame(), Slot(), IDC_PREV, Account());
}

void CSetupLiveChannelDlg::OnCommand(int id, int code)
{
    // All Check and Return All belong to those who may switch.
    const SetupConnectionFacts& f = Host().Facts();
    const bool mayEdit = f.connected && f.account >= 0 && f.account <= 1;
    // On and Off need no check here, because the model made for such an operator writes nothing.
    if (!mayEdit && (id == SetupChannelRows::IDC_ALL_CHECK || id == SetupChannelRows::IDC_RETURN_ALL))
        return;
    CSetupSwitchRowsDlg::OnCommand(id, code);
}
