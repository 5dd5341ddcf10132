/*
 * Shows the basic settings page: five caption/value label pairs, of which only four are used, and
 * the Initialize and Deinterlace buttons. SetupControls creates the BasicPageModel on the host,
 * styles the controls and fills in the values. A click on a non-empty value label asks the model
 * for a pop-up. The frame's answers come back through ApplyListChoice or ApplySliderValue, which
 * write through the model and then refresh all four values.
 */
#include "setup/system/SetupBasicDlg.h"

#include "net/NetNotify.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/system/SetupNavigation.h"

using namespace platform;

namespace {

// Row pitch: row k starts at y = 9 + 23k, so row 3's caption is at y 78.
constexpr int kRowStep = 23;

const DialogTemplate kBasicTemplate = [] {
    DialogTemplate t{CSetupBasicDlg::IDD, CSetupPage::kWidth, CSetupPage::kHeight, WS_CHILD, "", {}};
    for (int k = 0; k < 5; ++k) {
        ControlTemplate name{CSetupBasicDlg::IDC_NAME0 + k, ControlKind::Static, 10, 9 + kRowStep * k, 150, 14, 0, ""};
        // SS_NOTIFY makes the value labels send the STN_CLICKED notices that OnCommand handles.
        ControlTemplate value{CSetupBasicDlg::IDC_VALUE0 + k, ControlKind::Static, 190, 8 + kRowStep * k, 150, 14,
                              SS_NOTIFY, ""};
        // The fifth row is never shown.
        name.hidden = value.hidden = k == 4;
        t.controls.push_back(name);
        t.controls.push_back(value);
    }
    t.controls.push_back({CSetupBasicDlg::IDC_DEINTERLACE, ControlKind::Button, 241, 368, 160, 22, BS_OWNERDRAW, ""});
    t.controls.push_back({CSetupBasicDlg::IDC_INITIALIZE, ControlKind::Button, 241, 396, 160, 22, BS_OWNERDRAW, ""});
    return t;
}();

constexpr unsigned kRowCaptions[3] = {5480, 5385, 5481};
constexpr unsigned kInitializeText = 5090, kDeinterlaceText = 5832;

} // namespace

CSetupBasicDlg::CSetupBasicDlg() : CSystemSetupPage(&kBasicTemplate, kBackground) {}

void CSetupBasicDlg::DoDataExchange()
{
    for (int k = 0; k < 5; ++k) {
        SubclassDlgItem(IDC_NAME0 + k, &m_name[std::size_t(k)]);
        SubclassDlgItem(IDC_VALUE0 + k, &m_value[std::size_t(k)]);
    }
    SubclassDlgItem(IDC_INITIALIZE, &m_btnInitialize);
    SubclassDlgItem(IDC_DEINTERLACE, &m_btnDeinterlace);
}

void CSetupBasicDlg::SetupControls()
{
    // The model exists only from here on, so every method that uses m_model relies on
    // SetupControls having run first.
    m_model.emplace(Host());
    SetClosePopupsOnPress(true);
    m_bmpRow.LoadBitmap(kRowBitmap);
    for (int k = 0; k < 5; ++k) {
        // Rows 0-2 have fixed captions, row 3 takes the model's sub-product-dependent identifier
        // caption, and the hidden row 4 gets none.
        const unsigned caption = k < 3 ? kRowCaptions[k] : k == 3 ? m_model->IdCaption() : 0;
        setuplook::CaptionLabel(m_name[std::size_t(k)], caption ? Host().Text(caption) : QString(),
                                Rect(10, 9 + kRowStep * k, 160, 23 + kRowStep * k));
        setuplook::ValueLabel(m_value[std::size_t(k)], QString(), Rect(190, 8 + kRowStep * k, 340, 22 + kRowStep * k));
    }
    setuplook::TextButton(m_btnDeinterlace, kButtonBitmap, kDeinterlaceText, Rect(241, 368, 401, 390));
    setuplook::TextButton(m_btnInitialize, kButtonBitmap, kInitializeText, Rect(241, 396, 401, 418));
    ShowValues();
}

void CSetupBasicDlg::ShowValues()
{
    m_value[0].SetText(m_model->LanguageText());
    m_value[1].SetText(m_model->DateFormatText());
    m_value[2].SetText(m_model->StandardText());
    m_value[3].SetText(m_model->IdText());
}

void CSetupBasicDlg::PaintOver(Dc& dc)
{
    // Row backgrounds are drawn only behind the four visible rows.
    for (int k = 0; k < 4; ++k)
        m_skin.DrawSkinBitmap(&dc, &m_bmpRow, 2, 5 + kRowStep * k, 402, 24 + kRowStep * k, true, 0);
}

void CSetupBasicDlg::OnCommand(int id, int code)
{
    // Only the four visible value labels open pop-ups, and an empty label opens none.
    if (id >= IDC_VALUE0 && id < IDC_VALUE0 + 4 && code == STN_CLICKED) {
        const int row = id - IDC_VALUE0;
        if (!m_value[std::size_t(row)].GetWindowText().isEmpty())
            Ask(m_value[std::size_t(row)], m_model->PopupFor(row));
        return;
    }
    if (code != BN_CLICKED)
        return;
    if (id == IDC_INITIALIZE) {
        // The main window asks first; on OK the recorder re-initialises and
        // this window closes without sending the record.
        Host().PostMainWindowNotice(WPARAM(Frame()), NOTIFY_FACTORY_DEFAULT, 0);
    } else if (id == IDC_DEINTERLACE) {
        // Navigating needs a frame; without one the click does nothing.
        if (Frame())
            NavigateSetupPage(*Frame(), Slot(), id);
    }
}

void CSetupBasicDlg::ApplyListChoice(int row, int index)
{
    m_model->ApplyListChoice(row, index);
    ShowValues();
}

void CSetupBasicDlg::ApplySliderValue(int row, int first, int, int)
{
    m_model->ApplySliderValue(row, first);
    // Only the first slider value is used; the other two are ignored.
    ShowValues();
}
