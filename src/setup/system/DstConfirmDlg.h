#pragma once
// CDstConfirmDlg: the daylight-saving page's question, asked when the page is
// left in mode 1 after a choice while the recorder's clock lies within one
// offset before this year's end of daylight saving (SetupDstDlg.h). The
// program's message box face on its own template: one line (text 5503) as
// wide as it measures and a fifth more, centred, with OK and Cancel side by
// side; Enter answers OK, Escape Cancel. It stays above every other window
// while shown and is centred over the remote setup window.
//
//   CDstConfirmDlg box(frame, 255);
//   const bool ok = box.DoModal() == platform::IDOK;
//
// UI thread only.
#include "ui/MessageDlg.h"

class CDstConfirmDlg : public CMessageDlg {
    Q_OBJECT
public:
    enum { IDD = 983, IDC_TEXT = 790 };

    CDstConfirmDlg(QWidget* parent, unsigned char opacity);

    CSkinLabel& TextLabel() { return Line(0); }
};
