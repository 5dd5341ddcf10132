/*
 * The audio buffer page of the local setup: CLocalSliderPage drives one slider per row from the
 * layout and reads and writes the copy's AudioBuf bytes through Values. This class supplies the
 * row names and the rule that a slider at 0 or 1 snaps to 2.
 */
#include "tools/LocalAudioBufDlg.h"

#include "platform/Resources.h"

namespace {

constexpr unsigned kBackground = 1744;
const CLocalSliderPage::Layout kLayout{CLocalAudioBufDlg::kRows,  130, 178, 338, 793, CLocalAudioBufDlg::kMin,
                                       CLocalAudioBufDlg::kMax};
const platform::DialogTemplate kTemplate = MakeSliderPageTemplate(CLocalAudioBufDlg::IDD, kLayout);
// Live view, remote playback, local playback.
constexpr unsigned kNames[CLocalAudioBufDlg::kRows] = {5392, 5393, 5394};

} // namespace

CLocalAudioBufDlg::CLocalAudioBufDlg() : CLocalSliderPage(&kTemplate, kBackground, kLayout) {}

// One byte per row, in the same order as kNames.
std::uint8_t* CLocalAudioBufDlg::Values() const { return Copy().AudioBuf; }

QString CLocalAudioBufDlg::RowName(int row) const
{
    // Rows outside 0..kRows-1 get an empty name.
    return row >= 0 && row < kRows ? platform::Resources::Instance().LoadString(kNames[row]) : QString();
}

int CLocalAudioBufDlg::TakeSliderValue(int row, int pos)
{
    // Positions 2 to 64 are stored as they are. At 0 or 1 the slider is moved back to 2, and 2 is
    // stored.
    if (pos > 1)
        return pos;
    Slider(row).SetPos(kSmallest);
    return kSmallest;
}
