#pragma once
// COpacityDlg: the Opacity page of the local setup: one slider (100 to 255)
// per kind of window, the alpha windows of that kind open with.
#include "tools/LocalSetupPage.h"

class COpacityDlg : public CLocalSliderPage {
    Q_OBJECT
public:
    enum { IDD = 203 };
    static constexpr int kRows = LocalSetupCopy::kOpacities;
    static constexpr int kMin = 100, kMax = 255;

    COpacityDlg();

protected:
    std::uint8_t* Values() const override;
    QString RowName(int row) const override;
};
