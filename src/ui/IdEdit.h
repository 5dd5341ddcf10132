#pragma once
// CIdEdit: User IDs, passwords, addresses and port texts: refuses what a login name or address may not hold.
// Text in the owner's colour on white; typed and pasted text pass the same filter.
#include "platform/Edit.h"

class CIdEdit : public platform::Edit {
    Q_OBJECT
public:
    explicit CIdEdit(QWidget* parent = nullptr);
    // The colour of the text; the next repaint uses it.
    void SetTextColor(platform::COLORREF color);

protected:
    bool OnChar(char32_t code) override;
};
