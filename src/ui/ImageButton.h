#pragma once
// The program's bitmap buttons. Each draws one frame of a horizontal strip
// chosen by its state, changes frame while hovered, and shows a hand cursor.
//
// States of CImageButton: 0 normal, 1 selected, 2 hover over normal,
// 3 disabled, 4 alternate, 6 hover over alternate (5 and 7 draw their frames;
// anything outside 0..7 draws frame 0). Owners move between 0, 1, 3 and 4 with
// SetState/Enable; the mouse moves 0 <-> 2 and 4 <-> 6. Enable(false) forces 3
// and freezes the state until Enable(true), which returns to 0.
//
// CImageButton sends its parent WM_IMAGEBUTTON_PRESS (synchronously) on every
// left press (lParam 0) and release (lParam 1), wParam = the button's handle
// (platform::Window::GetSafeHwnd), before the ordinary BN_CLICKED on release.
// CTextImageButton and CCalendarDayButton report only the ordinary click.
//
// Usage: member of the owning dialog, SubclassDlgItem(id, &m_btn) in its
// DoDataExchange (or Create), then SetBitmap(id) and MoveWindow to one frame.
#include "platform/Controls.h"
#include "platform/Gdi.h"
#include "ui/SkinHelper.h"

#include <QString>

constexpr unsigned WM_IMAGEBUTTON_PRESS = platform::WM_USER + 2000; // 0x0BD0

class CImageButton : public platform::Button {
    Q_OBJECT
public:
    explicit CImageButton(QWidget* parent = nullptr);

    // Loads bitmap `id` (low 16 bits) from the resource library; when the
    // button is a window it takes the whole bitmap's size in place. Returns
    // whether a bitmap is held (a missing one paints nothing).
    bool SetBitmap(unsigned id);
    void SetState(int state);
    void Enable(bool enable);
    void Show(bool show);
    // Null deactivates the tooltip; otherwise it shows `text` (empty: nothing).
    void SetToolTipText(const char* text);

    int GetState() const { return m_nState; }
    bool IsButtonEnabled() const { return m_bEnabled != 0; }
    bool HasBitmap() const { return m_hBitmap != nullptr; }

    int m_nState = 0;

protected:
    void PreSubclassWindow() override;
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void OnPaint(platform::Dc& dc) override;
    void OnMouseMove(unsigned flags, const QPoint& pt) override;
    void OnMouseLeave() override;
    void OnLButtonDown(unsigned flags, const QPoint& pt) override;
    void OnLButtonUp(unsigned flags, const QPoint& pt) override;

    // Cursor and hover steps, which the derived buttons replace.
    virtual void UpdateCursor();
    virtual void HoverEnter();
    virtual void HoverLeave();
    // The press notifications are CImageButton's own; the derived buttons skip them.
    virtual bool SendsPressNotice() const { return true; }

    CSkinHelper m_skin;
    platform::Bitmap m_bitmap;
    platform::Region m_rgnHit;
    QString m_strTip;
    bool m_bTipActive = false;
    const platform::Bitmap* m_hBitmap = nullptr;
    Qt::CursorShape m_hCursorHand = Qt::PointingHandCursor;
    Qt::CursorShape m_hCursorNo = Qt::ForbiddenCursor;
    int m_bShowNoCursor = 0;
    int m_bEnabled = 1;
};

// An image button with a caption in its own font and four text colours
// (states 0..3); the standard OK / Cancel / command button of the dialogs.
class CTextImageButton : public CImageButton {
    Q_OBJECT
public:
    explicit CTextImageButton(QWidget* parent = nullptr);

    // Font from the window's current font with height by the font rule, the
    // width, weight and face (at most 31 characters), antialiased. Without a
    // window font the button keeps none and draws in the DC's font.
    void SetFont(int points, int width, int weight, const char* face);
    void SetText(int xOffset, const QString& caption, int centred);
    const QString& Caption() const { return m_strCaption; }
    // Whether the caption is shown whole right of its offset (in the button's
    // font or the narrow face of it); a longer one is shortened with "...".
    bool CaptionFits() const;

    platform::COLORREF m_crText[4] = {0x785A5A, 0x785A5A, 0x785A5A, 0xADADAD};
    QPoint m_ptPress;

protected:
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void OnLButtonDown(unsigned flags, const QPoint& pt) override;
    void UpdateCursor() override;
    void HoverEnter() override;
    void HoverLeave() override;
    bool SendsPressNotice() const override { return false; }

    platform::Font m_font;
    int m_nFontHeight = 0;
    QString m_strCaption;
    int m_nTextX = 0;
    int m_bCentered = 0;
};

// The text-button look of the frame windows and their pages (OK, Cancel, All
// Check ...): bitmap `bitmapId`, bold 9-point "Arial Bold", white text,
// 0xF1EB62 when selected or hovered, 0xBEB9B3 when disabled, the caption
// `captionId` of the resource library centred.
void SetupFrameTextButton(CTextImageButton& button, unsigned bitmapId, unsigned captionId);

// The day cell of the calendar pages: the day number and a has-data flag that
// enables the hover change and the hand cursor. The owning page writes
// m_crText and m_bHasData and sets the state with SetState.
class CCalendarDayButton : public CImageButton {
    Q_OBJECT
public:
    explicit CCalendarDayButton(QWidget* parent = nullptr);

    void SetFont(int points, int weight, const char* face);
    void SetText(const QString& caption);

    platform::COLORREF m_crText[4] = {0, 0, 0, 0};
    unsigned char m_bHasData = 0;

protected:
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void UpdateCursor() override;
    void HoverEnter() override;
    void HoverLeave() override;
    bool SendsPressNotice() const override { return false; }

    platform::Font m_font;
    int m_nFontHeight = 0;
    QString m_strCaption;
};
