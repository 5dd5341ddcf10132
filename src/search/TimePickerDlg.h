#pragma once
// CTimePickerDlg: the time pop-up a page of the remote search window asks for
// under a pressed time label: three slider rows for hour (0..23), minute and
// second (0..59), each with its caption and its value. It has no OK button:
// whenever its window goes (a click elsewhere, another picker, a page change,
// WM_CLOSE) it first reports the values it shows to the window
// (OnTimePicked), so every closing accepts them. Enter and Escape only hide it
// until the window next closes its pickers.
//
// A frameless tool window owned by the search window, always opaque. When its
// window goes it clears its slot in the search window and deletes itself.
//
// UI thread only.
#include "platform/Dialog.h"
#include "search/RemoteSearchDlg.h"
#include "ui/ImageSlider.h"
#include "ui/ListPopupGeometry.h"
#include "ui/SkinHelper.h"
#include "ui/SkinLabel.h"

class CTimePickerDlg : public platform::Dialog {
    Q_OBJECT
public:
    enum { IDD = 242, IDC_CAPTION0 = 790, IDC_VALUE0 = 793, IDC_SLIDER0 = 510 };
    static constexpr int kRows = 3;

    CTimePickerDlg(platform::Window* page, int field, const TimePickerParam* param);
    ~CTimePickerDlg() override;

    bool Create(CRemoteSearchDlg* window);

    int Hour() const { return m_nHour; }
    int Minute() const { return m_nMinute; }
    int Second() const { return m_nSecond; }
    CImageSlider& Slider(int row) { return m_slider[row]; }
    CSkinLabel& ValueLabel(int row) { return m_lblValue[row]; }

protected:
    void DoDataExchange() override;
    bool OnInitDialog() override;
    void OnDestroy() override;
    bool OnEraseBkgnd(platform::Dc& dc) override;
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;

private:
    void OnSliderChange(int id);

    CSkinLabel m_lblCaption[kRows];
    CSkinLabel m_lblValue[kRows];
    CImageSlider m_slider[kRows];
    CRemoteSearchDlg* m_pWindow = nullptr;
    platform::Window* m_pPage;
    int m_nField;
    TimePickerParam m_param;
    int m_nHour = 0, m_nMinute = 0, m_nSecond = 0;
    int m_nRows = kRows;
    platform::Bitmap m_bmpFrame[POPUP_PIECES];
    platform::Rect m_rcFrame[POPUP_PIECES];
    platform::Bitmap m_bmpRow[3];
    platform::Rect m_rcCaption[kRows][3];
    platform::Rect m_rcValue[kRows][3];
    CSkinHelper m_skin;
};
