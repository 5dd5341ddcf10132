#pragma once
// Character filters of the program's edit fields. They are plain functions so
// typed characters and pasted text go through the same rule, and so the rules
// can be checked without a widget.
#include <QString>

namespace EditFilters {

// A filter decides about one character code as the edit receives it: 8 is
// Backspace, 127 is what Ctrl+Backspace produces, 3/22/24 are the codes of
// the copy, paste and cut key chords.
using CharFilter = bool (*)(char32_t code);

// User IDs, passwords, addresses and port texts: ASCII letters, digits,
// space, hyphen, dot, slash, at-sign, underscore, Backspace and DEL.
bool IdEditAccepts(char32_t code);
// Numbers: digits, Backspace and DEL.
bool DigitEditAccepts(char32_t code);
// Free text: everything.
bool ColorEditAccepts(char32_t code);
// File names: everything but the nine characters a file name may not hold
// on the recorder's and the PC's file systems:  " * / : < > ? \ |
bool FileNameEditAccepts(char32_t code);

// Text arriving in one piece (a paste): the characters the filter refuses are
// dropped, the rest keep their order.
QString FilterText(const QString& text, CharFilter filter);

} // namespace EditFilters
