#pragma once
// CLocalAudioBufDlg: the Audio buffer page of the local setup: how much audio
// is buffered before playing, for live view, remote playback and local
// playback (2 to 64; a slider moved to 0 or 1 snaps back to 2).
#include "tools/LocalSetupPage.h"

class CLocalAudioBufDlg : public CLocalSliderPage {
    Q_OBJECT
public:
    enum { IDD = 205 };
    static constexpr int kRows = LocalSetupCopy::kAudioBufs;
    static constexpr int kMin = 0, kMax = 64;
    static constexpr int kSmallest = 2; // the least the page stores

    CLocalAudioBufDlg();

protected:
    std::uint8_t* Values() const override;
    QString RowName(int row) const override;
    int TakeSliderValue(int row, int pos) override;
};
