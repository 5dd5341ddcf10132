#pragma once
// CLocalSetupMenuDlg: the local setup's menu, five entries down the left of
// the frame (Global, Opacity, Audio buffer, Camera Name, Deinterlace). A click
// selects its entry and has the frame show that page; it opens on Global.
// While video is shown (any display mode but idle) the Audio buffer entry is
// disabled and its clicks change nothing.
//
// UI thread only.
#include "platform/Dialog.h"
#include "ui/ImageButton.h"
#include "ui/SkinHelper.h"

class CLocalSetupDlg;

class CLocalSetupMenuDlg : public platform::Dialog {
    Q_OBJECT
public:
    enum { IDD = 201, IDC_GLOBAL = 450, IDC_OPACITY = 451, IDC_AUDIO_BUF = 452, IDC_CAMERA_NAME = 453,
           IDC_DEINTERLACE = 454 };
    static constexpr int kEntries = 5;
    static constexpr int kWidth = 174, kHeight = 430;

    CLocalSetupMenuDlg();

    bool Create(CLocalSetupDlg* frame);
    // A click on entry k (0 to 4).
    void OnEntry(int k);
    CTextImageButton& Entry(int k) { return *m_pEntries[k]; }

protected:
    void DoDataExchange() override;
    bool OnInitDialog() override;
    void OnDestroy() override;
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void OnCommand(int id, int code) override;

private:
    bool VideoShown() const;

    CTextImageButton m_btnGlobal, m_btnOpacity, m_btnAudioBuf, m_btnCameraName, m_btnDeinterlace;
    CLocalSetupDlg* m_pFrame = nullptr;
    platform::Bitmap m_bmpBack;
    platform::Rect m_rcBack{0, 0, kWidth, kHeight};
    CTextImageButton* m_pEntries[kEntries];
    CSkinHelper m_skin;
};
