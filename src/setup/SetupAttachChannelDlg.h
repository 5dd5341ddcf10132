#pragma once
// CSetupAttachChannelDlg: which channels' pictures go with the recorder's
// e-mail (record bytes 6760 + i; only 1 is On, Off writes 0). The rows,
// their ticked-row rule and their look are the covert page's; Prev returns to
// the first event action page, which opened this one.
//
// UI thread only.
#include "setup/SetupCovertDlg.h"

class CSetupAttachChannelDlg : public CSetupCovertDlg {
    Q_OBJECT
public:
    enum { IDD = 1004, IDC_PREV = 482 };

    CSetupAttachChannelDlg();

    CTextImageButton& PrevButton() { return m_btnPrev; }

protected:
    void DoDataExchange() override;
    void SetupControls() override;
    void OnCommand(int id, int code) override;

private:
    CTextImageButton m_btnPrev;
};
