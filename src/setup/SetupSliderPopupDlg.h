#pragma once
// CSetupSliderPopupDlg: the remote setup window's slider pop-up. Single mode
// sets one value between a minimum and a maximum (a slider, its value, and
// - / + steps that stop at the ends); time mode sets an hour (0-23), a minute
// and a second (0-59), one slider row each, as many as the block's count.
//
// There is no OK and no Cancel: whatever destroys the pop-up, it first hands
// its three pending values to the frame (OnSliderPopupResult with the asking
// page and its row), which passes them on only while that page is still open.
// In single mode the values are (value, minimum, maximum). The asking page is
// held through a guarded pointer.
//
// A frameless top-level window owned by the frame (see SetupListPopupDlg.h
// for why not a Qt pop-up). When its window goes it clears its slot in the
// frame and deletes itself.
//
// UI thread only.
#include "platform/Dialog.h"
#include "setup/SetupPopupLayout.h"
#include "ui/ImageSlider.h"
#include "ui/SkinHelper.h"
#include "ui/SkinLabel.h"

#include <QPointer>

#include <array>

class CRemoteSetupDlg;
class CSetupPage;

class CSetupSliderPopupDlg : public platform::Dialog {
    Q_OBJECT
public:
    enum {
        IDD = 190,
        IDC_CAPTION0 = 790, IDC_VALUE0 = 793, IDC_MINUS = 796, IDC_PLUS = 797,
        IDC_SLIDER0 = 510,
    };

    CSetupSliderPopupDlg(CSetupPage* page, int row, const SliderPopupParam* param, bool timeMode);
    ~CSetupSliderPopupDlg() override;

    // Stores the frame and creates the pop-up, placed and shown.
    bool Create(CRemoteSetupDlg* frame);

    bool IsTimeMode() const { return m_bTimeMode; }
    int Count() const { return m_layout.count; }
    int Pending(int i) const { return m_nPending[std::size_t(i)]; }
    CImageSlider& Slider(int i) { return m_slider[std::size_t(i)]; }
    CSkinLabel& ValueLabel(int i) { return m_lblValue[std::size_t(i)]; }
    CSkinLabel& CaptionLabel(int i) { return m_lblCaption[std::size_t(i)]; }
    CSkinLabel& MinusLabel() { return m_lblMinus; }
    CSkinLabel& PlusLabel() { return m_lblPlus; }
    // One step down or up in single mode, as the - and + labels do.
    void StepDown();
    void StepUp();

protected:
    void DoDataExchange() override;
    bool OnInitDialog() override;
    void OnDestroy() override;
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void OnCommand(int id, int code) override;
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;

private:
    void TakeSliderPosition(int i);
    void SetFirstValue(int value);

    std::array<CSkinLabel, 3> m_lblCaption;
    std::array<CSkinLabel, 3> m_lblValue;
    CSkinLabel m_lblMinus, m_lblPlus;
    std::array<CImageSlider, 3> m_slider;
    QPointer<CSetupPage> m_pPage;
    CRemoteSetupDlg* m_pFrame = nullptr;
    int m_nRow;
    SliderPopupParam m_param;
    bool m_bTimeMode;
    SliderPopupLayout m_layout;
    std::array<int, 3> m_nPending{};
    bool m_bDelivered = false;
    platform::Bitmap m_bmpFrame[POPUP_PIECES];
    platform::Bitmap m_bmpRow[3];
    CSkinHelper m_skin;
};
