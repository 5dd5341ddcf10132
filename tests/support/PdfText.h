#pragma once
// Reads back the text of a PDF file the program printed (Qt's PDF output):
// per page, the text of each text object in drawing order. Enough of PDF for
// our own printouts: indirect objects, deflated streams, Type0 fonts with a
// ToUnicode map, and hex glyph strings shown with Tj or TJ.
#include <QByteArray>
#include <QStringList>

#include <vector>

// The pages in file order; each holds one string per text object (BT ... ET).
std::vector<QStringList> PdfPageTexts(const QByteArray& pdf);
