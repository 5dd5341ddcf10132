#pragma once
// The two pop-ups of the local search window that hang under a pressed label:
// - CLocalListPickerDlg: up to 39 texts in one or four columns; items below
//   the first selectable one are greyed and ignore clicks. A click on another
//   item reports it to the window (OnListPicked) and closes the picker.
// - CLocalTimePickerDlg: up to three sliders (hour, minute, second); the
//   values are reported to the window (OnTimePicked) whenever the picker
//   closes, however it closes. There is no cancel.
// A picker is made by the window only (OpenListPicker / OpenTimePicker), with
// the asking page, a tag and a copy of the page's request block; it is
// always opaque. Enter and Escape close it. When its window goes it clears
// its slot in the window and deletes itself.
//
// UI thread only.
#include "platform/Dialog.h"
#include "ui/ImageSlider.h"
#include "ui/ListPopupGeometry.h"
#include "ui/SkinHelper.h"
#include "ui/SkinLabel.h"

#include <array>
#include <memory>

class CLocalSearchDlg;

// The time picker's rows: the caption cell and the slider cell of each row,
// each as its three background parts, and where the labels and sliders go.
struct TimePickerRow {
    std::array<platform::Rect, 3> caption; // left cap, middle (stretched), right cap
    std::array<platform::Rect, 3> slider;
    platform::Rect captionLabel, valueLabel, sliderCtl;
};
struct TimePickerLayout {
    int width = 0, height = 0; // W and H (the window is W x (H + 10))
    platform::Rect window;     // screen coordinates
    std::array<platform::Rect, POPUP_PIECES> frame{};
    std::vector<TimePickerRow> rows;
};
// Three sliders at the most; fewer than one shows none.
TimePickerLayout LayoutTimePicker(const SliderPopupParam& param);

class CLocalListPickerDlg : public platform::Dialog {
    Q_OBJECT
public:
    enum { IDD = 137, IDC_ITEM0 = 790 };
    static constexpr int kItems = 39;

    // Keeps page, tag, first selectable index and the column flag, and copies the block.
    CLocalListPickerDlg(platform::Window* page, int tag, const ListPopupParam* param, int firstSelectable,
                        bool fourColumns);
    ~CLocalListPickerDlg() override;

    bool Create(CLocalSearchDlg* frame);
    platform::Window* Page() const { return m_pPage; }
    int Tag() const { return m_nTag; }
    int ItemCount() const { return m_nCount; }
    CSkinLabel& Item(int i) { return m_lblItem[i]; }
    // A click on item i (what a click on its label does).
    void OnItem(int i);

protected:
    void DoDataExchange() override;
    bool OnInitDialog() override;
    void OnDestroy() override;
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void OnCommand(int id, int code) override;
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;
    void OnOK() override { DestroyWindow(); }
    void OnCancel() override { DestroyWindow(); }

private:
    CSkinLabel m_lblItem[kItems];
    platform::Window* m_pPage;
    CLocalSearchDlg* m_pFrame = nullptr;
    platform::Bitmap m_bmpFrame[POPUP_PIECES];
    std::array<platform::Rect, POPUP_PIECES> m_rcFrame{};
    platform::Bitmap m_bmpRow[3];
    std::vector<std::array<platform::Rect, 3>> m_rcCells;
    int m_nTag;
    std::unique_ptr<ListPopupParam> m_param;
    int m_nFirstSelectable;
    bool m_bFourColumns;
    int m_nCount = 0;
    CSkinHelper m_skin;
};

class CLocalTimePickerDlg : public platform::Dialog {
    Q_OBJECT
public:
    enum { IDD = 138, IDC_CAPTION0 = 790, IDC_VALUE0 = 793, IDC_SLIDER0 = 510 };
    static constexpr int kSliders = 3;

    CLocalTimePickerDlg(platform::Window* page, int tag, const SliderPopupParam* param);
    ~CLocalTimePickerDlg() override;

    bool Create(CLocalSearchDlg* frame);
    platform::Window* Page() const { return m_pPage; }
    CImageSlider& Slider(int i) { return m_sliders[i]; }
    CSkinLabel& ValueLabel(int i) { return m_values[i]; }
    int Hour() const { return m_nHour; }
    int Minute() const { return m_nMinute; }
    int Second() const { return m_nSecond; }

protected:
    void DoDataExchange() override;
    bool OnInitDialog() override;
    void OnDestroy() override;
    bool OnEraseBkgnd(platform::Dc& dc) override;
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;
    void OnOK() override { DestroyWindow(); }
    void OnCancel() override { DestroyWindow(); }

private:
    void OnSliderChange(int i);

    CSkinLabel m_captions[kSliders];
    CSkinLabel m_values[kSliders];
    CImageSlider m_sliders[kSliders];
    platform::Window* m_pPage;
    CLocalSearchDlg* m_pFrame = nullptr;
    platform::Bitmap m_bmpFrame[POPUP_PIECES];
    platform::Bitmap m_bmpRow[3];
    TimePickerLayout m_layout;
    int m_nTag;
    std::unique_ptr<SliderPopupParam> m_param;
    int m_nHour = 0, m_nMinute = 0, m_nSecond = 0;
    bool m_bReported = false;
    CSkinHelper m_skin;
};
