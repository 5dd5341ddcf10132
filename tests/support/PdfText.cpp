/*
 * Pulls the text of each page out of a PDF for tests. ReadObjects splits the file into numbered
 * objects with their dictionaries and inflated streams. PdfPageTexts reads the page tree's Kids to
 * get the page order. For each page, PageText maps font resource names to glyph tables, which
 * ReadCMap builds from each font's ToUnicode stream, then decodes the hex strings in the content
 * stream. Each BT…ET text block with any decoded text becomes one entry of the page's list.
 */
#include "support/PdfText.h"

#include <QHash>
#include <QRegularExpression>

namespace {

struct Object {
    QByteArray dict;   // the object's body before any stream
    QByteArray stream; // inflated when deflated
};

QByteArray Inflate(const QByteArray& data)
{
    // qUncompress wants a 4-byte length hint first; it grows past a small one.
    QByteArray withHint(4, '\0');
    // The hint is the big-endian length 1 (bytes 0, 0, 0, 1), placed ahead of the raw zlib data a
    // FlateDecode stream holds.
    withHint[3] = 1;
    withHint += data;
    // qUncompress returns an empty array for data it cannot inflate.
    return qUncompress(withHint);
}

QHash<int, Object> ReadObjects(const QByteArray& pdf)
{
    QHash<int, Object> objects;
    // Only generation-0 objects whose "N 0 obj" starts the file or a line are found.
    static const QRegularExpression start(QStringLiteral("(?:^|\\n)(\\d+) 0 obj\\b"));
    const QString latin = QString::fromLatin1(pdf); // one character per byte: the same offsets
    qsizetype pos = 0;
    while (true) {
        const QRegularExpressionMatch m = start.match(latin, pos);
        if (!m.hasMatch())
            break;
        const qsizetype bodyStart = m.capturedEnd();
        // The body ends at the first "endobj" after the object header.
        const qsizetype end = pdf.indexOf("endobj", bodyStart);
        if (end < 0)
            break;
        QByteArray body = pdf.mid(bodyStart, end - bodyStart);
        Object o;
        const qsizetype s = body.indexOf("stream");
        if (s >= 0 && body.indexOf("endstream") > s) {
            o.dict = body.left(s);
            // Skips the keyword and then one end-of-line, CRLF or LF, after which the stream data
            // starts.
            qsizetype dataStart = s + 6;
            if (body.mid(dataStart, 2) == "\r\n")
                dataStart += 2;
            else if (body.mid(dataStart, 1) == "\n")
                dataStart += 1;
            qsizetype dataEnd = body.lastIndexOf("endstream");
            // Trailing CR and LF bytes before the last "endstream" are trimmed off the data.
            while (dataEnd > dataStart && (body[dataEnd - 1] == '\n' || body[dataEnd - 1] == '\r'))
                --dataEnd;
            const QByteArray data = body.mid(dataStart, dataEnd - dataStart);
            o.stream = o.dict.contains("/FlateDecode") ? Inflate(data) : data;
        } else {
            o.dict = body;
        }
        // A later object with the same number replaces the earlier one.
        objects.insert(m.captured(1).toInt(), o);
        // The next search starts at this object's "endobj".
        pos = end;
    }
    return objects;
}

int Ref(const QByteArray& dict, const char* key)
{
    // Matches only an indirect reference "/Key N 0 R"; an inline value or a missing key gives -1.
    const QRegularExpression re(QStringLiteral("/%1\\s+(\\d+) 0 R").arg(QLatin1String(key)));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(dict));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// glyph -> text of a ToUnicode map (bfrange with a start or an array, bfchar).
QHash<uint, QString> ReadCMap(const QByteArray& cmap)
{
    QHash<uint, QString> map;
    const QString text = QString::fromLatin1(cmap);
    // Qt maps the blank's glyph to the tab it shares it with.
    auto unicode = [](const QString& hex) {
        QString out;
        // Every 4 hex digits become one UTF-16 code unit; a trailing group of fewer digits is
        // dropped.
        for (int i = 0; i + 4 <= hex.size(); i += 4) {
            const QChar c(hex.mid(i, 4).toUInt(nullptr, 16));
            out += c == QLatin1Char('\t') ? QLatin1Char(' ') : c;
        }
        return out;
    };
    static const QRegularExpression range(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*(\\[[^\\]]*\\]|<[0-9A-Fa-f]+>)"));
    static const QRegularExpression hex(QStringLiteral("<([0-9A-Fa-f]+)>"));
    // Only the first bfrange section and the first bfchar section are read.
    const qsizetype rangeStart = text.indexOf(QStringLiteral("beginbfrange"));
    const qsizetype rangeEnd = text.indexOf(QStringLiteral("endbfrange"));
    if (rangeStart >= 0 && rangeEnd > rangeStart) {
        auto it = range.globalMatch(text.mid(rangeStart, rangeEnd - rangeStart));
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const uint a = m.captured(1).toUInt(nullptr, 16), b = m.captured(2).toUInt(nullptr, 16);
            const QString target = m.captured(3);
            if (target.startsWith('[')) {
                auto values = hex.globalMatch(target);
                // Glyphs a..b take the array's strings in turn, stopping early if the array is
                // shorter.
                for (uint g = a; g <= b && values.hasNext(); ++g)
                    map.insert(g, unicode(values.next().captured(1)));
            } else {
                const uint first = target.mid(1, target.size() - 2).toUInt(nullptr, 16);
                // A start value counts up with the glyph: <0003> <0005> <0041> maps 3 to "A", 4 to
                // "B" and 5 to "C".
                for (uint g = a; g <= b; ++g)
                    map.insert(g, unicode(QString::number(first + (g - a), 16).rightJustified(4, QLatin1Char('0'))));
            }
        }
    }
    const qsizetype charStart = text.indexOf(QStringLiteral("beginbfchar"));
    const qsizetype charEnd = text.indexOf(QStringLiteral("endbfchar"));
    if (charStart >= 0 && charEnd > charStart) {
        static const QRegularExpression pair(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>"));
        auto it = pair.globalMatch(text.mid(charStart, charEnd - charStart));
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            // bfchar entries are inserted after the ranges, so they replace a range's entry for
            // the same glyph.
            map.insert(m.captured(1).toUInt(nullptr, 16), unicode(m.captured(2)));
        }
    }
    return map;
}

QStringList PageText(const QHash<int, Object>& objects, const Object& page)
{
    // The page's fonts: resource name -> glyph map.
    QByteArray resources = page.dict;
    // A Resources reference to a known object replaces the page dictionary; otherwise the page's
    // own dictionary is searched, which covers inline resources.
    if (const int r = Ref(page.dict, "Resources"); r >= 0 && objects.contains(r))
        resources = objects[r].dict;
    QHash<QString, QHash<uint, QString>> fonts;
    const qsizetype f = resources.indexOf("/Font");
    if (f >= 0) {
        // Font entries are read between the first "<<" after "/Font" and the next ">>".
        const qsizetype open = resources.indexOf("<<", f);
        const qsizetype close = resources.indexOf(">>", open);
        static const QRegularExpression entry(QStringLiteral("/(\\w+)\\s+(\\d+) 0 R"));
        auto it = entry.globalMatch(QString::fromLatin1(resources.mid(open, close - open)));
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const int font = m.captured(2).toInt();
            const int toUnicode = objects.contains(font) ? Ref(objects[font].dict, "ToUnicode") : -1;
            // Fonts without a known ToUnicode object are left out, so their text is skipped below.
            if (toUnicode >= 0 && objects.contains(toUnicode))
                fonts.insert(m.captured(1), ReadCMap(objects[toUnicode].stream));
        }
    }
    QStringList out;
    // Only a single referenced content object is read.
    const int contents = Ref(page.dict, "Contents");
    if (contents < 0 || !objects.contains(contents))
        return out;
    const QString content = QString::fromLatin1(objects[contents].stream);
    // Tokens are BT, ET, a font choice with Tf, a hex string and the end of a TJ array; literal
    // strings in parentheses are not matched, so only hex strings add text.
    static const QRegularExpression token(QStringLiteral("\\bBT\\b|\\bET\\b|/(\\w+)\\s+[-0-9.]+\\s+Tf|<([0-9A-Fa-f]*)>|\\]\\s*TJ"));
    QString current;
    const QHash<uint, QString>* font = nullptr;
    bool inText = false;
    auto it = token.globalMatch(content);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString t = m.captured(0);
        if (t == QLatin1String("BT")) {
            inText = true;
            current.clear();
        } else if (t == QLatin1String("ET")) {
            // A block adds one entry only when it decoded some text; ET without BT adds nothing.
            if (inText && !current.isEmpty())
                out << current;
            inText = false;
        } else if (!m.captured(1).isEmpty()) {
            // An unknown font name clears the font, so hex strings add nothing until a known font
            // is chosen.
            font = fonts.contains(m.captured(1)) ? &fonts[m.captured(1)] : nullptr;
        } else if (t.startsWith('<') && inText && font) {
            const QString hex = m.captured(2);
            // Each 4 hex digits are one glyph; a glyph missing from the map adds an empty string.
            for (int i = 0; i + 4 <= hex.size(); i += 4)
                current += font->value(hex.mid(i, 4).toUInt(nullptr, 16));
        }
    }
    return out;
}

} // namespace

std::vector<QStringList> PdfPageTexts(const QByteArray& pdf)
{
    const QHash<int, Object> objects = ReadObjects(pdf);
    // Pages in the order the page tree lists them.
    std::vector<int> order;
    for (auto it = objects.begin(); it != objects.end(); ++it)
        if (it->dict.contains("/Type /Pages")) {
            const qsizetype k = it->dict.indexOf("/Kids");
            const qsizetype open = it->dict.indexOf('[', k), close = it->dict.indexOf(']', open);
            static const QRegularExpression ref(QStringLiteral("(\\d+) 0 R"));
            auto refs = ref.globalMatch(QString::fromLatin1(it->dict.mid(open, close - open)));
            while (refs.hasNext())
                order.push_back(refs.next().captured(1).toInt());
        }
    std::vector<QStringList> pages;
    for (int n : order)
        if (objects.contains(n))
            pages.push_back(PageText(objects, objects[n]));
    return pages;
}
