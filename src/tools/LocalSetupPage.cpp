/*
 * Implements the shared local-setup page types and builds their dialog templates. CLocalSetupPage
 * ties each page to its frame: it reaches the frame's copy, tells the frame when its window goes,
 * and closes the frame's value list on a background click. CLocalRowPage owns one tick box per row
 * plus All Check and Return All, and RowsFollowing decides which rows a change spreads to.
 * CLocalSliderPage adds a name label, slider and value label per row over a byte array that a
 * subclass supplies. The ids placed by AddRowPageControls and MakeSliderPageTemplate are the ones
 * DoDataExchange subclasses, and SetupControls positions the controls after that.
 */
#include "tools/LocalSetupPage.h"

#include "tools/LocalSetupDlg.h"

#include <algorithm>

using namespace platform;

namespace {

// SetupNameLabel passes this as both colour arguments of SetTextStyle, so a name label has a
// single text colour.
constexpr COLORREF kNameColour = 0x785A5A;
// SetBitmaps takes six images. The unticked image fills every slot except the ticked one and the
// mask, so only the ticked state looks different.
constexpr unsigned kTickPlain = 1693, kTickOn = 1692, kTickMask = 1694;
constexpr unsigned kRowButton = 2258;
constexpr unsigned kAllCheckText = 5640, kReturnAllText = 5641;

} // namespace

// ---------------------------------------------------------------------------
// CLocalSetupPage

CLocalSetupPage::CLocalSetupPage(const DialogTemplate* tpl, unsigned background)
    : CSkinnedPage(tpl, background)
{
}

// The frame must be stored before Dialog::Create, because Copy, OnDestroy and OnLButtonDown all
// reach it. With auto-delete set, the page object frees itself when its window is destroyed, so
// the caller must not delete it.
bool CLocalSetupPage::Create(CLocalSetupDlg* frame)
{
    m_pFrame = frame;
    SetAutoDelete(true);
    return Dialog::Create(frame);
}

// Dereferences the frame's copy directly, so it needs a prior Create with a real frame.
LocalSetupCopy& CLocalSetupPage::Copy() const { return *m_pFrame->Copy(); }

// The frame is told before the base teardown runs, so it can empty its slot while the page is
// still a valid object.
void CLocalSetupPage::OnDestroy()
{
    if (m_pFrame)
        m_pFrame->OnChildDestroyed(this);
    Dialog::OnDestroy();
}

// Any press that reaches the page itself, rather than one of its controls, first shuts the frame's
// open value list.
void CLocalSetupPage::OnLButtonDown(unsigned flags, const QPoint& pt)
{
    if (m_pFrame)
        m_pFrame->CloseValueList();
    Dialog::OnLButtonDown(flags, pt);
}

void CLocalSetupPage::SetupNameLabel(CSkinLabel& label, const QString& text, int x, int y, int cx, int cy)
{
    label.SetTextStyle(kNameColour, kNameColour, 0, false, true, 9, QStringLiteral("Arial Bold"));
    label.SetText(text);
    label.MoveWindow(x, y, cx, cy);
}

// ---------------------------------------------------------------------------
// CLocalRowPage

CLocalRowPage::CLocalRowPage(const DialogTemplate* tpl, unsigned background, int rows)
    : CLocalSetupPage(tpl, background), m_nRows(rows), m_chkRow(std::make_unique<CImageCheckBox[]>(std::size_t(rows)))
{
}

// Subclasses the tick boxes with ids IDC_TICK0 + r (490, 491, …), then the two buttons. These ids
// must match the ones AddRowPageControls put into the template.
void CLocalRowPage::DoDataExchange()
{
    for (int r = 0; r < m_nRows; ++r)
        SubclassDlgItem(IDC_TICK0 + r, &m_chkRow[std::size_t(r)]);
    SubclassDlgItem(IDC_ALL_CHECK, &m_btnAllCheck);
    SubclassDlgItem(IDC_RETURN_ALL, &m_btnReturnAll);
}

// Row r's tick box sits at y = 7 + 23·r, so row 2 is at 53. The two buttons sit side by side at y
// 396. Every box starts unticked, whatever was ticked before.
void CLocalRowPage::SetupRowControls()
{
    SetupTextButton(m_btnAllCheck, kRowButton, kAllCheckText, 2, 396, 97, 22);
    SetupTextButton(m_btnReturnAll, kRowButton, kReturnAllText, 103, 396, 97, 22);
    for (int r = 0; r < m_nRows; ++r) {
        CImageCheckBox& box = m_chkRow[std::size_t(r)];
        box.SetBitmaps(kTickPlain, kTickOn, kTickPlain, kTickPlain, kTickPlain, kTickMask,
                       CImageCheckBox::kDrawNatural, 0, 0);
        box.MoveWindow(6, 7 + kRowStep * r, 15, 15);
        box.SendMessage(BM_SETCHECK, BST_UNCHECKED);
    }
}

// An out-of-range row reads as unticked instead of indexing past the array.
bool CLocalRowPage::IsTicked(int row) const
{
    if (row < 0 || row >= m_nRows)
        return false;
    return m_chkRow[std::size_t(row)].IsChecked();
}

// The changed row always comes first. Example with four rows where rows 1 and 3 are ticked: a
// change on 1 gives {1, 3}, a change on unticked 0 gives {0}, and row 7 gives an empty list.
std::vector<int> CLocalRowPage::RowsFollowing(int row) const
{
    std::vector<int> rows;
    if (row < 0 || row >= m_nRows)
        return rows;
    rows.push_back(row);
    if (!IsTicked(row))
        return rows;
    for (int j = 0; j < m_nRows; ++j)
        if (j != row && IsTicked(j))
            rows.push_back(j);
    return rows;
}

// Only the two bulk buttons act here. All Check ticks every row and Return All unticks every row.
// Any other click, including one on a tick box, does nothing in this handler.
void CLocalRowPage::OnCommand(int id, int code)
{
    if (code != BN_CLICKED)
        return;
    if (id == IDC_ALL_CHECK || id == IDC_RETURN_ALL) {
        const WPARAM state = id == IDC_ALL_CHECK ? BST_CHECKED : BST_UNCHECKED;
        for (int r = 0; r < m_nRows; ++r)
            m_chkRow[std::size_t(r)].SendMessage(BM_SETCHECK, state);
    }
}

// Uses the same geometry that SetupRowControls later applies, so the window does not move when it
// is set up.
void AddRowPageControls(DialogTemplate& t, int rows)
{
    for (int r = 0; r < rows; ++r)
        t.controls.push_back({CLocalRowPage::IDC_TICK0 + r, ControlKind::CheckBox, 6, 7 + CLocalRowPage::kRowStep * r,
                              15, 15, WS_TABSTOP, ""});
    t.controls.push_back({CLocalRowPage::IDC_ALL_CHECK, ControlKind::Button, 2, 396, 97, 22, BS_OWNERDRAW, ""});
    t.controls.push_back({CLocalRowPage::IDC_RETURN_ALL, ControlKind::Button, 103, 396, 97, 22, BS_OWNERDRAW, ""});
}

// ---------------------------------------------------------------------------
// CLocalSliderPage

namespace {

constexpr unsigned kSliderChannel = 1697, kSliderActive = 1698;
constexpr COLORREF kSliderValueColour = 0x783C3C;

} // namespace

CLocalSliderPage::CLocalSliderPage(const DialogTemplate* tpl, unsigned background, const Layout& layout)
    : CLocalRowPage(tpl, background, layout.rows), m_layout(layout),
      m_names(std::make_unique<CSkinLabel[]>(std::size_t(layout.rows))),
      m_sliders(std::make_unique<CImageSlider[]>(std::size_t(layout.rows))),
      m_values(std::make_unique<CSkinLabel[]>(std::size_t(layout.rows)))
{
}

// Ids per row are names 790 + r, sliders 510 + r and values valueId0 + r. The ranges must not
// overlap. Opacity's nine rows use names 790–798, so its values start at 799.
void CLocalSliderPage::DoDataExchange()
{
    CLocalRowPage::DoDataExchange();
    for (int r = 0; r < m_layout.rows; ++r) {
        SubclassDlgItem(IDC_NAME0 + r, &m_names[std::size_t(r)]);
        SubclassDlgItem(IDC_SLIDER0 + r, &m_sliders[std::size_t(r)]);
        SubclassDlgItem(m_layout.valueId0 + r, &m_values[std::size_t(r)]);
    }
}

// Values() is read once for all rows. Each row's value label shows the slider's position after
// clamping, not the stored byte.
void CLocalSliderPage::SetupControls()
{
    SetupRowControls();
    const std::uint8_t* values = Values();
    for (int r = 0; r < m_layout.rows; ++r) {
        const std::size_t i = std::size_t(r);
        SetupNameLabel(m_names[i], RowName(r), 28, 9 + kRowStep * r, m_layout.nameWidth, 14);
        CImageSlider& slider = m_sliders[i];
        slider.SetChannelBitmaps(kSliderChannel, kSliderActive, false);
        slider.EnableFocusRect(true);
        slider.SetRange(m_layout.minValue, m_layout.maxValue);
        slider.SetMargins(0, 0, 0, 0);
        slider.MoveWindow(m_layout.sliderX, 10 + kRowStep * r, 150, 9);
        // A stored value outside the range shows at its end; the copy keeps it until the slider moves.
        slider.SetPos(std::clamp(int(values[i]), m_layout.minValue, m_layout.maxValue));
        SetupValueLabel(m_values[i], kSliderValueColour, false, m_layout.valueX, 8 + kRowStep * r, 50, 14);
        m_values[i].SetText(QString::number(slider.GetPos()));
    }
}

// w carries the moved slider's control id, so row = w − 510. An id outside the rows is dropped,
// but the message is still treated as handled.
LRESULT CLocalSliderPage::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    if (msg == WM_IMAGESLIDER_CHANGE) {
        const int row = int(w) - IDC_SLIDER0;
        if (row >= 0 && row < m_layout.rows)
            OnSliderChange(row);
        return 0;
    }
    return CLocalRowPage::OnMessage(msg, w, l);
}

// The value comes from TakeSliderValue, which returns pos unchanged by default. The moved row's
// slider is not repositioned, while every other following row's slider is moved to v. Every
// following row gets its label and byte rewritten, so the layout's range must fit in a byte.
void CLocalSliderPage::OnSliderChange(int row)
{
    const int v = TakeSliderValue(row, m_sliders[std::size_t(row)].GetPos());
    std::uint8_t* values = Values();
    for (int j : RowsFollowing(row)) {
        const std::size_t i = std::size_t(j);
        if (j != row)
            m_sliders[i].SetPos(v);
        m_values[i].SetText(QString::number(v));
        values[i] = std::uint8_t(v);
    }
}

// The page template has child style and the shared page size. Each slider is a Static with
// SS_NOTIFY and WS_TABSTOP. All positions match what SetupControls applies.
DialogTemplate MakeSliderPageTemplate(int id, const CLocalSliderPage::Layout& layout)
{
    DialogTemplate t{id, CLocalSetupPage::kWidth, CLocalSetupPage::kHeight, WS_CHILD, "", {}};
    AddRowPageControls(t, layout.rows);
    for (int r = 0; r < layout.rows; ++r) {
        const int y = CLocalRowPage::kRowStep * r;
        t.controls.push_back({CLocalSliderPage::IDC_NAME0 + r, ControlKind::Static, 28, 9 + y, layout.nameWidth, 14,
                              0, ""});
        t.controls.push_back({CLocalSliderPage::IDC_SLIDER0 + r, ControlKind::Static, layout.sliderX, 10 + y, 150, 9,
                              SS_NOTIFY | WS_TABSTOP, ""});
        t.controls.push_back({layout.valueId0 + r, ControlKind::Static, layout.valueX, 8 + y, 50, 14, 0, ""});
    }
    return t;
}
