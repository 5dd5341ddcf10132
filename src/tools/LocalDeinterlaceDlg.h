#pragma once
// CLocalDeinterlaceDlg: the Deinterlace page of the local setup: per channel,
// On (full-height pictures are de-interlaced before drawing) or Off (drawn as
// decoded), as a pair of buttons of which the chosen one shows selected.
#include "tools/LocalSetupPage.h"

class CLocalDeinterlaceDlg : public CLocalRowPage {
    Q_OBJECT
public:
    enum { IDD = 1024, IDC_NAME0 = 790, IDC_ON0 = 550, IDC_OFF0 = 570 };
    static constexpr int kRows = LocalSetupCopy::kChannels;

    CLocalDeinterlaceDlg();

    // On (value 0) or Off (value 1) for `row` and, when it is ticked, every other ticked row.
    void SetRow(int row, bool on);
    CTextImageButton& OnButton(int row) { return m_btnOn[row]; }
    CTextImageButton& OffButton(int row) { return m_btnOff[row]; }

protected:
    void DoDataExchange() override;
    void SetupControls() override;
    void OnCommand(int id, int code) override;

private:
    void ShowRow(int row, bool on);

    CSkinLabel m_lblName[kRows];
    CTextImageButton m_btnOn[kRows];
    CTextImageButton m_btnOff[kRows];
};
