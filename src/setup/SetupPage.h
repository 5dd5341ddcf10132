#pragma once
// What every page of the remote setup window shares (CSetupPage), and the
// per-channel rows that most of them show (SetupChannelRows).
//
// A page is a child dialog of the frame (CRemoteSetupDlg) at (197, 83),
// 403 x 417, over a stretched background bitmap. The frame's show method
// makes it (constructor without arguments, then Create with the frame and the
// slot's arguments, SetupPageTable.h) and keeps it in its slot. The page
// edits the frame's record (Db()) in place: every change is written at once,
// nothing waits for OK. When its window goes (another page, a menu switch, OK,
// WM_CLOSE, the end of the window) it clears its slot in the frame and deletes
// itself. Enter and Escape end nothing and Alt+F4 is ignored.
//
// A page of its own:
//
//   class CSetupThingDlg : public CSetupPage {
//   public:
//       CSetupThingDlg() : CSetupPage(&kThingTemplate, kThingBackground) {}
//   protected:
//       void DoDataExchange() override;  // SubclassDlgItem of its controls (m_rows.Subclass(*this))
//       void SetupControls() override;   // looks, texts and record values; ChannelCount() is known
//       void OnCommand(int id, int code) override;
//       void ApplyListChoice(int row, int index) override;  // pop-up answers, when it asks for them
//   };
//
// and its row in the page table (SetupPageTable.cpp). A value label asks the
// frame for a pop-up with AskList / AskSlider / AskTime; the answer comes back
// through ApplyListChoice / ApplySliderValue, only while the page is open.
//
// UI thread only.
#include "net/SetupDbRecord.h"
#include "platform/Dialog.h"
#include "setup/SetupPageTable.h"
#include "ui/ImageButton.h"
#include "ui/ImageCheckBox.h"
#include "ui/ImageSlider.h"
#include "ui/SkinHelper.h"
#include "ui/SkinLabel.h"

#include <QString>
#include <QStringList>

#include <array>
#include <initializer_list>
#include <vector>

class CRemoteSetupDlg;
class CNetClient;

// Colours and looks the pages share (COLORREF values, 0x00BBGGRR).
namespace setuplook {
constexpr platform::COLORREF kCaption = 0x785A5A;    // row captions and channel labels
constexpr platform::COLORREF kValue = 0x783C3C;      // value labels
constexpr platform::COLORREF kValueHover = 0xE6D200; // a value label under the mouse
constexpr unsigned kValueBody = 1700;                // a value label's background
constexpr unsigned kRowButtonBitmap = 2258;          // All Check, Return All
constexpr unsigned kOnBitmap = 2136, kOffBitmap = 2137;
constexpr unsigned kOnText = 5344, kOffText = 5340;
constexpr unsigned kSliderThumb = 1699, kSliderThumbActive = 1701; // 11 x 9, for the 9-pixel tracks

// Text `id` of the resource library.
QString Text(unsigned id);
// The rectangle at (x, y) of w x h, as the layout tables give places.
constexpr platform::Rect Place(int x, int y, int w, int h)
{
    return platform::Rect(x, y, x + w, y + h);
}

// A caption or channel label: bold 9-point "Arial Bold", kCaption also when hovered.
void CaptionLabel(CSkinLabel& label, const QString& text, const platform::Rect& place);
// A value label that opens a pop-up: body kValueBody, kValue, kValueHover with
// the hover edge (the pop-ups' own labels go without it).
void ValueLabel(CSkinLabel& label, const QString& text, const platform::Rect& place, bool hoverEdge = true);
// Shows a pop-up window owned by the frame without taking the keyboard from it.
void ShowPopupWindow(platform::Window& popup);
// An On/Off style switch: bitmap, caption left-aligned from x 38, the button's default colours.
void SwitchButton(CTextImageButton& button, unsigned bitmap, unsigned captionId, const platform::Rect& place);
// A channel row's On and Off pair at the row's height,
// shown only for the recorder's channels.
void SwitchRow(CTextImageButton& on, CTextImageButton& off, int row, bool shown);
// A text button of the frame and the rows (OK, Cancel, All Check, Return All):
// centred caption, white, 0xF1EB62 selected and hovered, 0xBEB9B3 disabled.
void TextButton(CTextImageButton& button, unsigned bitmap, unsigned captionId, const platform::Rect& place);
// A tab of a page with several views (the colour page's attributes, the spot
// page's Mode and Duration): centred caption, white, 0x0DB861 selected and
// hovered, 0xB2AEAB disabled.
void TabButton(CTextImageButton& button, unsigned bitmap, const QString& caption, const platform::Rect& place);
// A read-out that opens nothing: a value label's body and colour, no hover.
void ReadOutLabel(CSkinLabel& label, const QString& text, const platform::Rect& place, unsigned body = kValueBody);
// The thumb of a value slider (light, the accent colour while dragged), so
// that the value shows at every position, the track's ends included.
void SliderThumb(CImageSlider& slider);
// A value slider of a row: channel 1695 filled with 1696, no masks, the
// thumb, margins 0, the range, at `place` (190 x 9).
void RowSlider(CImageSlider& slider, int minimum, int maximum, const platform::Rect& place);
// A row of choice buttons (On / Off, Yes / No, ...): the one at `selected`
// shows state 1, the others 0; -1 (a value with no button) selects none.
void SelectOne(std::initializer_list<CTextImageButton*> buttons, int selected);
} // namespace setuplook

class CSetupPage : public platform::Dialog {
    Q_OBJECT
public:
    static constexpr int kX = 197, kY = 83, kWidth = 403, kHeight = 417;

    CSetupPage(const platform::DialogTemplate* tpl, unsigned background);

    // Stores the frame and the arguments, then creates the page as the
    // frame's child (laid out by OnInitDialog). The frame calls it once, from
    // its show method, with the slot already set.
    virtual bool Create(CRemoteSetupDlg* frame, const SetupPageArgs& args = SetupPageArgs());

    CRemoteSetupDlg* Frame() const { return m_pFrame; }
    SetupPageId Slot() const { return m_slot; }
    void SetSlot(SetupPageId slot) { m_slot = slot; }
    const SetupPageArgs& Args() const { return m_args; }
    // Rows of the recorder's channels: the connection's channel count when
    // the page opened (4, 8 or 16), 16 without a connection.
    int ChannelCount() const { return m_nChannels; }

    // The answers of the frame's pop-ups (only while this page is open). The
    // single slider gives (value, minimum, maximum), the time slider (hour,
    // minute, second).
    virtual void ApplyListChoice(int row, int index);
    virtual void ApplySliderValue(int row, int first, int second, int third);

    // The frame calls this before it destroys the page for another page or
    // for OK (not for Cancel, WM_CLOSE or the end of the window), so a page
    // may ask the operator something outside its own teardown. The default
    // asks nothing.
    virtual void ConfirmOnLeave() {}

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void OnLButtonDown(unsigned flags, const QPoint& pt) override;
    // WM_CLOSE destroys the page.
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;

    // Looks, texts and record values of the page's controls.
    virtual void SetupControls() = 0;
    // Drawing over the background (row bars and the like).
    virtual void PaintOver(platform::Dc&) {}
    // A press on the page's own background closes the frame's pop-ups (the
    // pages that open pop-ups want this; the default is off).
    void SetClosePopupsOnPress(bool on) { m_bClosePopupsOnPress = on; }

    // The record being edited (host order while the window is open).
    SetupDbRecord& Db() const;
    // The connection now, or null.
    CNetClient* Client() const;

    // Asks the frame for a pop-up under `label` (its window rectangle and the
    // point the label was last pressed at). `row` comes back with the answer.
    // A list of no items opens nothing...
    bool AskList(int row, const CSkinLabel& label, const QStringList& items, int width, bool fourColumns = false);
    // ... but here its empty frame (the PTZ pages open their lists whatever
    // the recorder offers).
    bool AskListEvenEmpty(int row, const CSkinLabel& label, const QStringList& items, int width);
    bool AskSlider(int row, const CSkinLabel& label, int value, int minimum, int maximum, int width);
    // The same under another control (a button): its window rectangle and
    // the point it was pressed at.
    bool AskSlider(int row, const platform::Window& anchor, const QPoint& press, int value, int minimum, int maximum,
                   int width);
    bool AskTime(int row, const CSkinLabel& label, int count, int hour, int minute, int second, int width);

    CRemoteSetupDlg* m_pFrame = nullptr;
    CSkinHelper m_skin;
    platform::Bitmap m_bmpBack;
    platform::Rect m_rcBack{0, 0, kWidth, kHeight};

private:
    bool OpenList(int row, const CSkinLabel& label, const QStringList& items, int width, bool fourColumns);

    unsigned m_nBackground;
    SetupPageId m_slot = SetupPageId::Count;
    SetupPageArgs m_args;
    int m_nChannels = 16;
    bool m_bClosePopupsOnPress = false;
};

// The per-channel rows: row i (0..15) for channel i + 1 has a tick box 490 + i
// and a channel label 790 + i ("CH01" ...); All Check (480) and Return All
// (481) tick and untick the rows of the recorder's channels. Rows at or
// above the channel count are hidden and never written.
//
// A value set on row r goes to row r and, when r is ticked, to every other
// ticked row of the recorder's channels (RowsFollowing). A page keeps one of
// these as a member:
//   DoDataExchange: m_rows.Subclass(*this);   SetupControls: m_rows.Setup(ChannelCount());
//   OnCommand: if (m_rows.OnCommand(id, code)) return;
//   template:  SetupChannelRows::AddToTemplate(t);
class SetupChannelRows {
public:
    enum { IDC_ALL_CHECK = 480, IDC_RETURN_ALL = 481, IDC_TICK0 = 490, IDC_CHANNEL0 = 790 };
    static constexpr int kRows = 16;
    static constexpr int kRowStep = 23;

    // `top`: y of row 0's tick box (7 on plain pages, 30 below a tab row);
    // the channel labels stand 2 pixels lower. `labelBase`: the id of row 0's
    // channel label (0: the page has no channel labels, and its own controls
    // may use the ids from 790).
    explicit SetupChannelRows(int top = 7, int labelBase = IDC_CHANNEL0) : m_nTop(top), m_nLabelBase(labelBase) {}

    // Template entries: the tick boxes, the channel labels (unless `labels`
    // is false) and the two buttons.
    static void AddToTemplate(platform::DialogTemplate& t, int top = 7, bool labels = true);
    void Subclass(platform::Dialog& page);
    // Looks and texts, every row unticked, rows at or above `channels` hidden.
    void Setup(int channels);
    // All Check and Return All; true when `id` was one of them.
    bool OnCommand(int id, int code);

    int Channels() const { return m_nChannels; }
    bool IsTicked(int row) const;
    void SetTicked(int row, bool ticked);
    // The rows a value set on `row` goes to: row itself first, then (when it
    // is ticked) every other ticked row of the recorder's channels.
    std::vector<int> RowsFollowing(int row) const;
    // Shows or hides a row's tick box and label (rows of the recorder's channels only).
    void ShowRow(int row, bool show);
    void ShowButtons(bool show);

    CImageCheckBox& TickBox(int row) { return m_chk[std::size_t(row)]; }
    CSkinLabel& ChannelLabel(int row) { return m_lbl[std::size_t(row)]; }
    CTextImageButton& AllCheckButton() { return m_btnAllCheck; }
    CTextImageButton& ReturnAllButton() { return m_btnReturnAll; }

private:
    int m_nTop;
    int m_nLabelBase;
    int m_nChannels = kRows;
    bool m_bLabels = false;
    std::array<CImageCheckBox, kRows> m_chk;
    std::array<CSkinLabel, kRows> m_lbl;
    CTextImageButton m_btnAllCheck;
    CTextImageButton m_btnReturnAll;
};

// The ticked-row rule on its own: the rows a value set on `row` goes to, given
// which rows are ticked, for a recorder of `channels` channels (row first).
std::vector<int> TickedRowTargets(int row, const std::vector<bool>& ticked, int channels);
// The row count of a page for a connection: its channel count when it is
// 1..16, otherwise (and without a connection) 16.
int SetupChannelCount(const CNetClient* client);
