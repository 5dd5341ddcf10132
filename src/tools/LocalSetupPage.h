#pragma once
// What the five local setup pages share: a skinned page (CSkinnedPage) of
// the frame over a stretched background bitmap; a press on the bare
// background closes the frame's value list. A page never keeps a setting: it reads the frame's copy when it
// opens and writes each change back at once. When its window goes it clears
// its slot in the frame and deletes itself.
//
// CLocalRowPage adds the per-row pattern of the Opacity, Audio buffer and
// Deinterlace pages: a tick box per row, All Check and Return All; a value set
// on a ticked row is set on every other ticked row as well.
//
// UI thread only.
#include "tools/LocalSetupCopy.h"
#include "ui/ImageButton.h"
#include "ui/ImageCheckBox.h"
#include "ui/ImageSlider.h"
#include "ui/SkinLabel.h"
#include "ui/SkinnedPage.h"

#include <memory>
#include <vector>

class CLocalSetupDlg;

class CLocalSetupPage : public CSkinnedPage {
    Q_OBJECT
public:
    CLocalSetupPage(const platform::DialogTemplate* tpl, unsigned background);

    // Stores the frame and creates the page as its child.
    bool Create(CLocalSetupDlg* frame);
    CLocalSetupDlg* Frame() const { return m_pFrame; }

protected:
    void OnDestroy() override;
    void OnLButtonDown(unsigned flags, const QPoint& pt) override;

    // The frame's copy (never null while the page is a window).
    LocalSetupCopy& Copy() const;
    // A name label: plain text style, 0x785A5A, bold 9-point "Arial Bold".
    static void SetupNameLabel(CSkinLabel& label, const QString& text, int x, int y, int cx, int cy);

    CLocalSetupDlg* m_pFrame = nullptr;
};

class CLocalRowPage : public CLocalSetupPage {
    Q_OBJECT
public:
    enum { IDC_ALL_CHECK = 480, IDC_RETURN_ALL = 481, IDC_TICK0 = 490 };
    static constexpr int kRowStep = 23;

    CLocalRowPage(const platform::DialogTemplate* tpl, unsigned background, int rows);

    int RowCount() const { return m_nRows; }
    bool IsTicked(int row) const;
    CImageCheckBox& TickBox(int row) { return m_chkRow[std::size_t(row)]; }
    CTextImageButton& AllCheckButton() { return m_btnAllCheck; }
    CTextImageButton& ReturnAllButton() { return m_btnReturnAll; }

protected:
    void DoDataExchange() override;
    void OnCommand(int id, int code) override;
    // Tick boxes (unticked) and the two buttons; the pages call it from SetupControls.
    void SetupRowControls();
    // The rows that follow a change on `row`: the row itself and, when it is
    // ticked, every other ticked row.
    std::vector<int> RowsFollowing(int row) const;

private:
    int m_nRows;
    std::unique_ptr<CImageCheckBox[]> m_chkRow;
    CTextImageButton m_btnAllCheck;
    CTextImageButton m_btnReturnAll;
};

// The per-row pages with a slider per row (Opacity, Audio buffer): a name
// label, a slider and a value label per row over one byte array of the copy.
class CLocalSliderPage : public CLocalRowPage {
    Q_OBJECT
public:
    enum { IDC_NAME0 = 790, IDC_SLIDER0 = 510 };

    struct Layout {
        int rows;
        int nameWidth;     // name labels at x 28
        int sliderX;       // sliders 150 x 9
        int valueX;        // value labels 50 x 14
        int valueId0;      // id of row 0's value label
        int minValue, maxValue;
    };
    CLocalSliderPage(const platform::DialogTemplate* tpl, unsigned background, const Layout& layout);

    CImageSlider& Slider(int row) { return m_sliders[std::size_t(row)]; }
    CSkinLabel& ValueLabel(int row) { return m_values[std::size_t(row)]; }

protected:
    void DoDataExchange() override;
    void SetupControls() override;
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;

    // The copy's bytes the rows edit, one per row.
    virtual std::uint8_t* Values() const = 0;
    virtual QString RowName(int row) const = 0;
    // The value a moved slider stands for (may move the slider itself).
    virtual int TakeSliderValue(int row, int pos) { (void)row; return pos; }

private:
    void OnSliderChange(int row);

    Layout m_layout;
    std::unique_ptr<CSkinLabel[]> m_names;
    std::unique_ptr<CImageSlider[]> m_sliders;
    std::unique_ptr<CSkinLabel[]> m_values;
};

// A per-row page's template: its row controls (tick boxes, All Check, Return
// All) and, for slider pages, the name labels, sliders and value labels.
platform::DialogTemplate MakeSliderPageTemplate(int id, const CLocalSliderPage::Layout& layout);

// Template rows shared by the per-row pages: tick boxes 490 + r, All Check
// and Return All.
void AddRowPageControls(platform::DialogTemplate& t, int rows);
