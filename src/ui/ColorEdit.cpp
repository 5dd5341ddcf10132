#include "ui/ColorEdit.h"

#include "ui/EditFilters.h"

CColorEdit::CColorEdit(QWidget* parent) : platform::Edit(parent)
{
    // The owner normally sets the text colour; until then the text is black.
    SetEditColors(platform::RGB(0, 0, 0), platform::RGB(255, 255, 255));
}

void CColorEdit::SetTextColor(platform::COLORREF color)
{
    SetEditColors(color, platform::RGB(255, 255, 255));
}

bool CColorEdit::OnChar(char32_t code)
{
    return EditFilters::ColorEditAccepts(code);
}
