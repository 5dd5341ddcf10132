#pragma once
// CFileNameEdit: File names: refuses the characters a file name may not hold.
// Text in the owner's colour on white; typed and pasted text pass the same filter.
#include "platform/Edit.h"

class CFileNameEdit : public platform::Edit {
    Q_OBJECT
public:
    explicit CFileNameEdit(QWidget* parent = nullptr);
    // The colour of the text; the next repaint uses it.
    void SetTextColor(platform::COLORREF color);

protected:
    bool OnChar(char32_t code) override;
};
