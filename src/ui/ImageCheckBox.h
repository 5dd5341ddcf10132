#pragma once
// CImageCheckBox: a check box or radio button of a dialog template drawn from
// bitmaps (normal, checked/pushed "down", hover "over", focus, disabled) with
// a mask that gives the control its outline. It keeps its own checked state:
//
//   m_chk.SendMessage(platform::BM_SETCHECK, 1);   // check (repaints)
//   m_chk.SendMessage(platform::BM_GETCHECK);      // 1 checked, 0 not
//
// Its kind comes from the template style when it is subclassed: an automatic
// check box toggles on a click or Space, an automatic radio button checks, any
// other button never becomes checked. A radio button that becomes checked (by
// the user or by BM_SETCHECK, also when it already was) posts
// WM_IMAGECHECK_UNCHECK to every other control of its dialog group, whatever
// their class; another CImageCheckBox unchecks itself on it, silently. The
// parent hears of a click through BN_CLICKED, which comes after the checked
// state changed (mouse release) or on the release of Space.
//
// UI thread only.
#include "platform/Controls.h"
#include "platform/Gdi.h"
#include "ui/SkinHelper.h"

constexpr unsigned WM_IMAGECHECK_UNCHECK = platform::WM_USER + 256; // 0x0500, wParam 0, lParam 0

class CImageCheckBox : public platform::Button {
    Q_OBJECT
public:
    // What the template style made of the control (the numbers are the kind's value).
    enum class Kind : int { Other = 0, CheckBox = 2, Radio = 4 };
    // How the bitmaps cover the control.
    enum DrawMode : short { kDrawNatural = 0, kDrawStretched = 1, kDrawTiled = 2 };

    explicit CImageCheckBox(QWidget* parent = nullptr);

    // Kind from template style bits: automatic check box (s & 3) == 3, else
    // automatic radio button (s & 9) == 9, else another button.
    static Kind KindFromStyle(unsigned style);

    // Loads each nonzero bitmap id from the resource library (a disabled id of 0
    // takes the normal bitmap). Draw mode above 1 tiles, below 0 draws at the
    // natural size; a negative focus margin is 0 (no focus frame). A mask cuts
    // the control's shape (its pixels that are not white) and, at the natural
    // size, sizes the control to the mask.
    void SetBitmaps(unsigned normal, unsigned down, unsigned over, unsigned disabled, unsigned focus, unsigned mask,
                    short drawMode, short border, short focusMargin);

    Kind GetKind() const { return m_nKind; }
    bool IsChecked() const { return m_bChecked != 0; }
    bool IsHovering() const { return m_bHovering != 0; }
    bool IsPushed() const { return m_bPushed != 0; }
    // The window shape made from the mask (empty: rectangular).
    const platform::Region& GetShape() const { return m_rgnWindow; }

protected:
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;
    void PreSubclassWindow() override;
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void OnPaint(platform::Dc& dc) override;
    void OnMouseMove(unsigned flags, const QPoint& pt) override;
    void OnMouseLeave() override;
    void OnLButtonDown(unsigned flags, const QPoint& pt) override;
    void OnLButtonUp(unsigned flags, const QPoint& pt) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    // What a click or Space does to the checked state of this kind.
    void Activate();
    void SetCheck(bool checked);
    void UncheckGroupMates();
    void SetPushed(bool pushed);
    // The pointer is over this control: inside it and inside its shape.
    bool IsOver(const QPoint& pt) const;
    // Draws `bmp` into the whole client rectangle by the draw mode (through the
    // mask when there is one); false without a bitmap.
    bool DrawLook(platform::Dc& dc, const platform::Bitmap& bmp) const;
    void DrawCaption(platform::Dc& dc, platform::Rect text, bool disabled) const;

    unsigned char m_bChecked = 0;
    Kind m_nKind = Kind::Other;
    unsigned char m_bHovering = 0;
    unsigned char m_bButtonDown = 0; // pressed with the mouse, which the control now follows
    platform::Bitmap m_bmpNormal, m_bmpDown, m_bmpDisabled, m_bmpMask, m_bmpOver, m_bmpFocus;
    short m_nFocusMargin = 0;
    platform::COLORREF m_crText = 0x000000; // the button-text colour
    platform::Region m_rgnWindow;
    short m_nBorder = 0;
    short m_nDrawMode = kDrawStretched;
    unsigned char m_bPushed = 0;    // the pushed look (BM_SETSTATE)
    unsigned char m_bSpaceDown = 0; // Space went down on this control and is not yet released
};
