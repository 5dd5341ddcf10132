#pragma once
// CMessageDlg: the program's message box: one to three centred lines over a
// skin, with OK, Cancel or both. Enter answers OK, Escape Cancel. It stays
// above every other window while shown.
//
//   CMessageDlg dlg(parent, settings.Opacity[OPACITY_MESSAGE]);
//   dlg.SetLine(0, text);               // or fill m_szLines / m_nLineWidths yourself
//   dlg.m_nLineCount = 1; dlg.m_nButtonMode = 1;
//   if (dlg.DoModal() == platform::IDOK) ...
#include "platform/Dialog.h"
#include "ui/ImageButton.h"
#include "ui/SkinHelper.h"
#include "ui/SkinLabel.h"

class CMessageDlg : public platform::Dialog {
    Q_OBJECT
public:
    enum { IDD = 108 };
    static constexpr int kWidth = 308;
    static constexpr int kHeight = 136;
    static constexpr int kLineHeight = 20;
    static constexpr int kMaxLines = 3;
    static constexpr int kLineChars = 260;

    CMessageDlg(QWidget* parent, unsigned char opacity);

    // Filled by the caller before DoModal.
    char m_szLines[kMaxLines][kLineChars] = {};
    int m_nLineWidths[kMaxLines] = {};
    int m_nLineCount = 0;  // 1 to 3
    int m_nButtonMode = 0; // 1 OK only, 2 Cancel only, other both

    // Copies a line (cut to 259 bytes of UTF-8) and gives it the width its
    // text measures in the dialog's font, times 1.2, as the program's callers do.
    void SetLine(int index, const QString& text);
    static int MeasureLineWidth(const QString& text);
    // The text shortened in its middle ("...") until its line fits inside the
    // dialog: a long folder keeps its beginning and its end.
    static QString FitLine(const QString& text);

    // Where line `index` of `count` lines of width `width` goes: left, top and
    // its background bitmap id.
    struct LinePlace {
        int x = 0, y = 0, bitmap = 0;
    };
    static LinePlace PlaceLine(int index, int count, int width);

    // One-call form: the lines, the button mode; returns IDOK or IDCANCEL.
    static int Show(QWidget* parent, unsigned char opacity, const QStringList& lines, int buttonMode);

    // For tests: the controls as placed.
    CSkinLabel& Line(int index) { return m_lblLine[index]; }
    CTextImageButton& OkButton() { return m_btnOK; }
    CTextImageButton& CancelButton() { return m_btnCancel; }

protected:
    // A box of the same face on another template (its own id; controls IDOK,
    // IDCANCEL and the line labels 790 to 792).
    CMessageDlg(const platform::DialogTemplate* tpl, QWidget* parent, unsigned char opacity);

    void DoDataExchange() override;
    bool OnInitDialog() override;
    bool OnEraseBkgnd(platform::Dc& dc) override;

private:
    CTextImageButton m_btnOK;
    CTextImageButton m_btnCancel;
    CSkinLabel m_lblLine[kMaxLines];
    CSkinHelper m_skin;
    platform::Bitmap m_bmpSkin;
    platform::Rect m_rcSkin{0, 0, kWidth, kHeight};
    unsigned char m_nOpacity;
};

// The text-button look the program's small dialogs share: a button strip,
// bold 9-point "Arial Bold", white text, the given hover and disabled
// colours, and a centred caption from the resource library.
void SetupDialogTextButton(CTextImageButton& button, unsigned bitmapId, unsigned captionId,
                           platform::COLORREF hoverColor, platform::COLORREF disabledColor);
