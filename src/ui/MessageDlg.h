#pragma once
// CMessageDlg: the program's message box: one to three centred lines over a
// skin, with OK, Cancel or both. Enter answers the default button (OK unless
// the caller makes Cancel the default), Escape Cancel. It stays above every
// other window while shown.
//
// Every text is shown whole: a line too wide for the window is broken at its
// spaces into further rows (the window grows by a row's pitch for each row
// past the third), and only a path wider than a whole row is shortened, from
// its left with "\u2026", so that its end stays. What a message says before and
// after a path (what failed, and the system's reason) is never cut.
//
//   CMessageDlg dlg(parent, settings.Opacity[OPACITY_MESSAGE]);
//   dlg.SetLine(0, text);               // or fill m_szLines / m_nLineWidths yourself
//   dlg.m_nLineCount = 1; dlg.m_nButtonMode = 1;
//   if (dlg.DoModal() == platform::IDOK) ...
#include "platform/Dialog.h"
#include "ui/ImageButton.h"
#include "ui/SkinHelper.h"
#include "ui/SkinLabel.h"

#include <QStringList>

#include <memory>
#include <vector>

class CMessageDlg : public platform::Dialog {
    Q_OBJECT
public:
    enum { IDD = 108 };
    static constexpr int kWidth = 308;
    static constexpr int kHeight = 136;
    static constexpr int kLineHeight = 20;
    static constexpr int kMaxLines = 3;
    static constexpr int kLineChars = 260;
    static constexpr int kRowPitch = 23;          // from one row's top to the next
    static constexpr int kRowRoom = kWidth - 16;  // the widest row: a margin of 8 on either side

    CMessageDlg(QWidget* parent, unsigned char opacity);

    // Filled by the caller before DoModal.
    char m_szLines[kMaxLines][kLineChars] = {};
    int m_nLineWidths[kMaxLines] = {};
    int m_nLineCount = 0;  // 1 to 3
    int m_nButtonMode = 0; // 1 OK only, 2 Cancel only, other both
    // The captions of the two buttons (resource texts): OK and Cancel, or
    // Yes and No for a question that asks for one of them.
    unsigned m_nOkText = kOkText;
    unsigned m_nCancelText = kCancelText;
    static constexpr unsigned kOkText = 5541, kCancelText = 5542;
    static constexpr unsigned kYesText = 40382, kNoText = 40383;
    // The button Enter answers with, which has the focus when both show:
    // IDOK, or IDCANCEL where OK would destroy something (the Replace question).
    int m_nDefaultButton = platform::IDOK;
    // Each line's background as wide as its text, so the text, drawn from the
    // background's left, stands in the middle of the box; otherwise the
    // lines take the widths the caller gives them (m_nLineWidths).
    bool m_bFitLines = false;

    // Copies a line and gives it the width its text measures in the dialog's
    // font, times 1.2, as the program's callers do. A text over 259 bytes of
    // UTF-8 has its longest path shortened from the left to fit the field;
    // one without a path that could take it is cut at a character's start.
    void SetLine(int index, const QString& text);
    static int MeasureLineWidth(const QString& text);
    // The text's own extent in the lines' font (what a fitted line is wide).
    static int TextWidth(const QString& text);
    // `text` broken into rows that each measure at most kRowRoom: at spaces;
    // a word wider than a row is shortened from its left when it is a path
    // (it has a '/'), else broken between characters, so nothing else is lost.
    // Rows are measured as MeasureLineWidth does, or by TextWidth when `fitted`.
    static QStringList WrapText(const QString& text, bool fitted = false);

    // What the window shows: each line as the caller gave it when its width
    // fits the window and shows the whole text, else wrapped (WrapText) into
    // rows as wide as they measure; fitted lines (m_bFitLines) always as wide
    // as their text.
    struct Row {
        QString text;
        int width = 0;
    };
    std::vector<Row> Rows() const;

    // Where row `index` of `count` rows of width `width` goes: left, top and
    // its background bitmap id. Up to three rows as the program always placed
    // its lines; more follow one pitch apart, the first on 1641, the last on
    // 1643, the ones between on 1642.
    struct LinePlace {
        int x = 0, y = 0, bitmap = 0;
    };
    static LinePlace PlaceLine(int index, int count, int width);
    // The window's height for `count` rows: the skin's, plus a pitch for each
    // row past the third.
    static int HeightFor(int count);

    // One-call form: the lines, the button mode, whether the lines are
    // fitted to their text (m_bFitLines); returns IDOK or IDCANCEL.
    static int Show(QWidget* parent, unsigned char opacity, const QStringList& lines, int buttonMode,
                    bool fitLines = false);

    // For tests: the controls as placed. Line(i) is the label of shown row i
    // (0 <= i < RowCount()).
    CSkinLabel& Line(int index);
    int RowCount() const { return m_nRowCount; }
    CTextImageButton& OkButton() { return m_btnOK; }
    CTextImageButton& CancelButton() { return m_btnCancel; }

protected:
    // A box of the same face on another template (its own id; controls IDOK,
    // IDCANCEL and the line labels 790 to 792).
    CMessageDlg(const platform::DialogTemplate* tpl, QWidget* parent, unsigned char opacity);

    void DoDataExchange() override;
    bool OnInitDialog() override;
    bool OnEraseBkgnd(platform::Dc& dc) override;
    bool OnKeyDown(unsigned vk, bool sysKey) override;

private:
    CTextImageButton m_btnOK;
    CTextImageButton m_btnCancel;
    CSkinLabel m_lblLine[kMaxLines];
    std::vector<std::unique_ptr<CSkinLabel>> m_extraRows; // rows past the third, made in code
    int m_nRowCount = 0;
    CSkinHelper m_skin;
    platform::Bitmap m_bmpSkin;
    platform::Rect m_rcSkin{0, 0, kWidth, kHeight};
    unsigned char m_nOpacity;
};

// Makes `dlg` ask `question`, a sentence a line centred, with Yes (IDOK) and
// No (IDCANCEL). No is the default (Enter and Escape answer No, and it has the
// focus): the question asks whether to write over what was kept.
void SetYesNoQuestion(CMessageDlg& dlg, const QString& question);

// The text-button look the program's small dialogs share: a button strip,
// bold 9-point "Arial Bold", white text, the given hover and disabled
// colours, and a centred caption from the resource library.
void SetupDialogTextButton(CTextImageButton& button, unsigned bitmapId, unsigned captionId,
                           platform::COLORREF hoverColor, platform::COLORREF disabledColor);
