#pragma once
// CDigitEdit: Numbers only.
// Text in the owner's colour on white; typed and pasted text pass the same filter.
#include "platform/Edit.h"

class CDigitEdit : public platform::Edit {
    Q_OBJECT
public:
    explicit CDigitEdit(QWidget* parent = nullptr);
    // The colour of the text; the next repaint uses it.
    void SetTextColor(platform::COLORREF color);

protected:
    bool OnChar(char32_t code) override;
};
