/*
 * Accept rules for single character codes, and FilterText, which applies any one of them to a
 * whole pasted string.
 */
#include "ui/EditFilters.h"

#include <QList>

namespace EditFilters {

bool IdEditAccepts(char32_t c)
{
    // Nothing above 127 passes, and the chord codes 3, 22 and 24 fall outside every range, so they
    // are refused here.
    return c == 8 || c == 32 || (c >= 45 && c <= 57) || (c >= 64 && c <= 90) || c == 95 ||
           (c >= 97 && c <= 122) || c == 127;
}

bool DigitEditAccepts(char32_t c)
{
    return c == 8 || (c >= '0' && c <= '9') || c == 127;
}

bool ColorEditAccepts(char32_t)
{
    return true;
}

bool FileNameEditAccepts(char32_t c)
{
    switch (c) {
    case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
        return false;
    default:
        return true;
    }
}

QString FilterText(const QString& text, CharFilter filter)
{
    QString out;
    out.reserve(text.size());
    // toUcs4 joins surrogate pairs, so the filter judges whole code points rather than UTF-16
    // halves.
    const QList<uint> codes = text.toUcs4();
    for (uint code : codes) {
        if (filter(static_cast<char32_t>(code))) {
            const char32_t one = static_cast<char32_t>(code);
            out += QString::fromUcs4(&one, 1);
        }
    }
    return out;
}

} // namespace EditFilters
