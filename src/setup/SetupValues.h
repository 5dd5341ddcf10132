#pragma once
// How the setup pages turn record bytes into what they show and back: the
// text of a byte that indexes a list (a byte the list has no entry for shows
// a neutral text and is kept as received), the texts of the resource library
// at the length a list item holds, and the record's single-byte strings.
//
// Pure functions; any thread.
#include <QString>
#include <QStringList>

#include <string>

namespace setupvalue {

// What a value label shows for a byte its list has no entry for. Not empty,
// so the label still opens its list and the user can choose a value.
inline const QString kUnknown = QStringLiteral("---");
// A list item holds at most this many characters.
constexpr int kItemChars = 29;

// Item `index` of `items`, or kUnknown when there is none.
QString ItemText(const QStringList& items, int index);
// Text `id` of the resource library, cut to a list item's length.
QString ItemResText(unsigned id);
// A string of the record as the page shows it: one character per byte,
// at most `maxChars` of them (a slot without its terminator is never read
// past the bound the caller gives).
QString FromRecordText(const std::string& bytes, int maxChars);
// What the user typed, back into record bytes (one byte per character).
std::string ToRecordText(const QString& text);

} // namespace setupvalue
