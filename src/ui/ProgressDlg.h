#pragma once
// CProgressDlg: the progress of a backup download, a bitmap progress bar with
// the percentage and a Stop button, in a small modeless skinned window over
// the video. The main window opens it when a transfer begins, drives the bar
// directly (SetRange to the total kilobytes, SetPos with every report) and
// destroys it when the transfer ends; Stop asks the main window to end the
// transfer, which in the end closes this window too.
//
// It keeps Enter and Escape from closing it, swallows Alt+F4, is dragged by
// its whole face and stays inside the video area. Its alpha is fixed.
// UI thread only.
#include "platform/Dialog.h"
#include "ui/BitmapProgress.h"
#include "ui/ImageButton.h"
#include "ui/SkinHelper.h"

// What the progress window needs of the main window.
class ProgressHost {
public:
    virtual ~ProgressHost() = default;
    // A connection to a recorder exists.
    virtual bool HasConnection() = 0;
    // Ends the running transfer (the connection's StopTransfer).
    virtual void StopTransfer() = 0;
};

class CProgressDlg : public platform::Dialog {
    Q_OBJECT
public:
    enum { IDD = 110, IDC_STOP = 913, IDC_PROGRESS = 422 };
    static constexpr int kWidth = 354, kHeight = 40;
    static constexpr unsigned char kAlpha = 200;
    static constexpr platform::COLORREF kPercentColour = 0x00FEFE;

    // `parent` is the main window (the window is centred on it).
    CProgressDlg(ProgressHost* host, QWidget* parent);

    CBitmapProgress m_progress;

    CImageButton& StopButton() { return m_btnStop; }

protected:
    void DoDataExchange() override;
    bool OnInitDialog() override;
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void OnCommand(int id, int code) override;
    void OnWindowPosChanging(platform::WindowPos& pos) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    CImageButton m_btnStop;
    ProgressHost* m_pHost;
    platform::Bitmap m_bmpSkin;
    platform::Rect m_rcSkin{0, 0, kWidth, kHeight};
    CSkinHelper m_skin;
};
