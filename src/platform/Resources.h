#pragma once
// The resource library: texts and bitmaps by numeric id, from KelmRes.rcc
// (a Qt binary resource file) in the program's folder.
//
//   platform::Resources::Instance().LoadString(5000)  -> text, "" when missing
//   platform::Resources::Instance().LoadBitmap(1520)  -> Bitmap, null when missing
//
// The file is opened on first use; a missing or damaged file is tolerated (empty
// texts, null bitmaps). Inside the file: /kelmres/strings.tsv ("id<TAB>text"
// lines, "\n" and "\t" escapes) and /kelmres/bmp/<id>.png. Tests may add or
// replace entries in memory (AddBitmap/AddString), e.g. a frame-coded strip.
#include "platform/Gdi.h"

#include <QHash>
#include <QString>
#include <mutex>

namespace platform {

class Resources {
public:
    static Resources& Instance();

    // Opens the resource file at `path` instead of the default one; false when
    // it cannot be opened (the library then stays empty).
    bool Open(const QString& path);
    // True when a resource file is open.
    bool IsOpen();
    // The default location: KelmRes.rcc beside the program.
    static QString DefaultPath();

    QString LoadString(unsigned id);
    Bitmap LoadBitmap(unsigned id);
    bool HasBitmap(unsigned id);

    void AddBitmap(unsigned id, const QImage& image);
    void AddString(unsigned id, const QString& text);
    void RemoveOverrides();

private:
    Resources() = default;
    void EnsureOpen();
    bool OpenLocked(const QString& path); // m_mutex held
    void ParseStrings(const QByteArray& data);

    std::mutex m_mutex;
    bool m_tried = false;
    QString m_path;
    QHash<unsigned, QString> m_strings;
    QHash<unsigned, QImage> m_cache;
    QHash<unsigned, QImage> m_bitmapOverrides;
    QHash<unsigned, QString> m_stringOverrides;
};

// Parses "id<TAB>text" lines ('#' comments and blank lines skipped; "\\n",
// "\\t" and "\\\\" escapes in the text). Bad lines are skipped.
QHash<unsigned, QString> ParseStringTable(const QByteArray& data);

} // namespace platform
