#include "tools/OpacityDlg.h"

#include "platform/Resources.h"

namespace {

constexpr unsigned kBackground = 1743;
const CLocalSliderPage::Layout kLayout{COpacityDlg::kRows, 150, 188, 348, 799, COpacityDlg::kMin, COpacityDlg::kMax};
const platform::DialogTemplate kTemplate = MakeSliderPageTemplate(COpacityDlg::IDD, kLayout);
// Kinds of window: connect dialog and prompts, remote search, remote setup, local
// search, local setup, bookmark bar and PTZ panels, firmware upgrade, the spare
// entry, message dialog.
constexpr unsigned kNames[COpacityDlg::kRows] = {5388, 5001, 5002, 5003, 5004, 5389, 5007, 5390, 5391};

} // namespace

COpacityDlg::COpacityDlg() : CLocalSliderPage(&kTemplate, kBackground, kLayout) {}

std::uint8_t* COpacityDlg::Values() const { return Copy().Opacity; }

QString COpacityDlg::RowName(int row) const
{
    return row >= 0 && row < kRows ? platform::Resources::Instance().LoadString(kNames[row]) : QString();
}
