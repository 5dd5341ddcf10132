#pragma once
// CLocalCameraNameDlg: the Camera Name page of the local setup: a title per
// channel that replaces the recorder's camera name on its tile (empty: the
// recorder's). Every change of an edit is copied at once; typing stops at 30
// characters.
#include "tools/LocalSetupPage.h"
#include "ui/ColorEdit.h"

class CLocalCameraNameDlg : public CLocalSetupPage {
    Q_OBJECT
public:
    enum { IDD = 10033, IDC_NAME0 = 790, IDC_EDIT0 = 530 };
    static constexpr int kRows = LocalSetupCopy::kChannels;

    CLocalCameraNameDlg();

    CColorEdit& NameEdit(int row) { return m_edtName[row]; }

protected:
    void DoDataExchange() override;
    void SetupControls() override;
    void OnCommand(int id, int code) override;

private:
    CSkinLabel m_lblName[kRows];
    CColorEdit m_edtName[kRows];
    bool m_bReady = false; // the edits hold the copy's names: changes are the operator's
};
