#pragma once
// CSkinnedPage: what the pages of the remote search, local search and local
// setup windows share: a child dialog of its window at (197, 83), 403 x 417,
// over its background bitmap (stretched over the page, or copied at its
// size); Enter, Escape and Alt+F4 close nothing; WM_CLOSE destroys the page.
// A page lays out its controls once the background is loaded and is then
// moved into place. UI thread only.
#include "platform/Dialog.h"
#include "ui/SkinHelper.h"

class CSkinLabel;
class CTextImageButton;

class CSkinnedPage : public platform::Dialog {
    Q_OBJECT
public:
    static constexpr int kX = 197, kY = 83, kWidth = 403, kHeight = 417;

protected:
    // `background`: the page's bitmap (0: none); `stretch`: stretched over
    // the page (else copied at its size).
    CSkinnedPage(const platform::DialogTemplate* tpl, unsigned background, bool stretch = true);

    bool OnInitDialog() override;
    bool OnEraseBkgnd(platform::Dc& dc) override;
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;

    // The page's controls, laid out once the background is loaded.
    virtual void SetupControls() = 0;
    // Painting over the background.
    virtual void PaintOver(platform::Dc&) {}

    // A text button (Play, Prev, Before, All Check...) in the frame windows'
    // look (SetupFrameTextButton), at its place.
    static void SetupTextButton(CTextImageButton& button, unsigned bitmap, unsigned caption, int x, int y, int cx,
                                int cy);
    // A value label over body bitmap 1700 (text 0x783C3C, `hover` under the
    // mouse, bold 9-point "Arial Bold").
    static void SetupValueLabel(CSkinLabel& label, platform::COLORREF hover, bool edge, int x, int y, int cx, int cy);

    CSkinHelper m_skin;
    platform::Bitmap m_bmpBack;
    platform::Rect m_rcBack{0, 0, kWidth, kHeight};

private:
    unsigned m_nBackground;
    bool m_bStretch;
};
