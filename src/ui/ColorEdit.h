#pragma once
// CColorEdit: Free text in the owner's colour; no character is refused.
// Text in the owner's colour on white; typed and pasted text pass the same filter.
#include "platform/Edit.h"

class CColorEdit : public platform::Edit {
    Q_OBJECT
public:
    explicit CColorEdit(QWidget* parent = nullptr);
    // The colour of the text; the next repaint uses it.
    void SetTextColor(platform::COLORREF color);

protected:
    bool OnChar(char32_t code) override;
};
