#pragma once
// platform::Edit: a single-line edit field, a QLineEdit inside a Window.
//
// What the program expects of an edit control:
// - its text (SetWindowText / GetWindowText), a length limit, a password
//   style that shows masking characters, enabled/disabled;
// - EN_CHANGE to the parent (WM_COMMAND, id, EN_CHANGE) whenever the text is
//   changed, by the user or by SetWindowText (even to the same text), as the
//   program's dialogs react to the edit being rewritten;
// - a character filter for the program's filtered edits: each typed
//   character code is offered to OnChar first (8 Backspace, 127 Ctrl+Backspace,
//   3/22/24 the copy/paste/cut chords; Ctrl+A selects all and is no character
//   for the filter), and text that arrives in one piece
//   (a paste from the context menu or the selection, a drop) keeps only the
//   characters the filter accepts;
// - the text and background colours its owner chooses.
// Enter and Escape travel on to the dialog.
#include "platform/Window.h"

class QLineEdit;

namespace platform {

// Edit styles the program's templates use.
constexpr unsigned ES_LEFT = 0x0000;
constexpr unsigned ES_PASSWORD = 0x0020;
constexpr unsigned ES_AUTOHSCROLL = 0x0080;
constexpr unsigned ES_READONLY = 0x0800;
constexpr unsigned ES_NUMBER = 0x2000;

// Notification codes of an edit (high word of WM_COMMAND's wParam).
constexpr int EN_CHANGE = 0x0300;

class Edit : public Window {
    Q_OBJECT
public:
    explicit Edit(QWidget* parent = nullptr);
    ~Edit() override;

    // The edit's text. These hide Window's versions: call them on the Edit.
    void SetWindowText(const QString& text) override;
    QString GetWindowText() const override;

    // At most `chars` characters can be typed or pasted (0: no limit of its
    // own). Text the program sets is not cut: shown whole, it can only be
    // shortened by the user until it fits.
    void SetLimitText(int chars);
    int GetLimitText() const { return m_limit; }
    void SetPasswordStyle(bool on);
    bool IsPasswordStyle() const;
    void SetReadOnly(bool on);

    void SetEditColors(COLORREF text, COLORREF background);
    COLORREF GetEditTextColor() const { return m_textColor; }

    // Selects text (end -1: to the end), as EM_SETSEL.
    void SetSel(int start, int end);

    // The inner line edit, for tests and for the layer.
    QLineEdit* LineEdit() const { return m_line; }

protected:
    // A typed character: return false to swallow it. The default accepts all.
    virtual bool OnChar(char32_t code);
    void PreSubclassWindow() override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void OnUserEdit(const QString& text);
    // Whether one more typed character fits (the selection goes first).
    bool RoomForTyped() const;
    // The user turned `before` into `after`: what stays of it, with what was
    // put in passed through the filter and the limit; `cursor` follows.
    QString AcceptUserEdit(const QString& before, const QString& after, int& cursor);
    void NotifyChange();
    void ApplyColors();

    QLineEdit* m_line = nullptr;
    int m_limit = 0;
    COLORREF m_textColor = 0x000000;
    COLORREF m_backColor = 0xFFFFFF;
    QString m_lastText;
    bool m_fixing = false;
};

} // namespace platform
