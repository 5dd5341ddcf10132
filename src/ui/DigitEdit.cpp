#include "ui/DigitEdit.h"

#include "ui/EditFilters.h"

CDigitEdit::CDigitEdit(QWidget* parent) : platform::Edit(parent)
{
    // The owner normally sets the text colour; until then the text is black.
    SetEditColors(platform::RGB(0, 0, 0), platform::RGB(255, 255, 255));
}

void CDigitEdit::SetTextColor(platform::COLORREF color)
{
    SetEditColors(color, platform::RGB(255, 255, 255));
}

bool CDigitEdit::OnChar(char32_t code)
{
    return EditFilters::DigitEditAccepts(code);
}
