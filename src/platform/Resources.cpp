/*
 * Runs a single library of texts and bitmaps from a Qt binary resource file registered under the
 * /kelmres root. Opening reads strings.tsv into a table, while bitmaps are read from PNGs on first
 * request and cached as RGB32. The load and query calls first run EnsureOpen, which opens the
 * default file once unless an earlier Open already ran. One mutex guards all state, and test
 * overrides are checked before the file's entries and are kept across a reopen.
 */
#include "platform/Resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QResource>

namespace platform {

namespace {
const char* const kRoot = "/kelmres";
}

Resources& Resources::Instance()
{
    // A function-local static is built once, and C++ makes that first construction thread-safe.
    static Resources r;
    return r;
}

QString Resources::DefaultPath()
{
    // Without an application object the current directory stands in for the program's folder.
    QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return dir + QStringLiteral("/KelmRes.rcc");
}

bool Resources::Open(const QString& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return OpenLocked(path);
}

bool Resources::OpenLocked(const QString& path)
{
    // The previous file is unregistered first so the same root can be registered again.
    if (!m_path.isEmpty())
        QResource::unregisterResource(m_path, QString::fromLatin1(kRoot));
    m_path.clear();
    m_strings.clear();
    m_cache.clear();
    // Set even when opening fails, so a missing default file is not retried on every call and
    // EnsureOpen never replaces an explicit Open.
    m_tried = true;
    if (!QFile::exists(path) || !QResource::registerResource(path, QString::fromLatin1(kRoot)))
        return false;
    m_path = path;
    QFile f(QStringLiteral(":/kelmres/strings.tsv"));
    // A file without strings.tsv still counts as open; it just has no texts.
    if (f.open(QIODevice::ReadOnly))
        m_strings = ParseStringTable(f.readAll());
    return true;
}

bool Resources::IsOpen()
{
    EnsureOpen();
    // m_path is non-empty only after a successful registration.
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_path.isEmpty();
}

void Resources::EnsureOpen()
{
    // Checked and opened under one lock: two first users on different threads
    // must not both open, nor may a late default open replace an explicit Open.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_tried)
        OpenLocked(DefaultPath());
}

QString Resources::LoadString(unsigned id)
{
    EnsureOpen();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (auto it = m_stringOverrides.find(id); it != m_stringOverrides.end())
        return *it;
    return m_strings.value(id);
}

Bitmap Resources::LoadBitmap(unsigned id)
{
    EnsureOpen();
    std::lock_guard<std::mutex> lock(m_mutex);
    // The lookup order is overrides first, then the cache, then the file.
    if (auto it = m_bitmapOverrides.find(id); it != m_bitmapOverrides.end())
        return Bitmap(*it);
    if (auto it = m_cache.find(id); it != m_cache.end())
        return Bitmap(*it);
    // With no file open, a missing bitmap is returned as null and is not cached.
    if (m_path.isEmpty())
        return Bitmap();
    QImage img(QStringLiteral(":/kelmres/bmp/%1.png").arg(id));
    if (img.isNull())
        return Bitmap();
    // The conversion gives every bitmap, whether loaded or added, the same pixel format.
    img = img.convertToFormat(QImage::Format_RGB32);
    m_cache.insert(id, img);
    return Bitmap(img);
}

// Checking for a bitmap loads it, and caches it if it comes from the file.
bool Resources::HasBitmap(unsigned id) { return !LoadBitmap(id).IsNull(); }

void Resources::AddBitmap(unsigned id, const QImage& image)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bitmapOverrides.insert(id, image.convertToFormat(QImage::Format_RGB32));
}

void Resources::AddString(unsigned id, const QString& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stringOverrides.insert(id, text);
}

void Resources::RemoveOverrides()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bitmapOverrides.clear();
    m_stringOverrides.clear();
}

QHash<unsigned, QString> ParseStringTable(const QByteArray& data)
{
    QHash<unsigned, QString> out;
    const QList<QByteArray> lines = data.split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        int tab = line.indexOf('\t');
        // A tab at 0 means an empty id; -1 means no tab at all, and either line is skipped.
        if (tab <= 0)
            continue;
        bool ok = false;
        // Example: " 5000 \tHello" yields id 5000 with the text "Hello".
        unsigned id = line.left(tab).trimmed().toUInt(&ok);
        if (!ok)
            continue;
        QString raw = QString::fromUtf8(line.mid(tab + 1));
        QString text;
        text.reserve(raw.size());
        for (int i = 0; i < raw.size(); ++i) {
            QChar c = raw[i];
            // A backslash at the end, or one before any other character, is kept as it is; for
            // example, "\x" stays as the two characters.
            if (c == QLatin1Char('\\') && i + 1 < raw.size()) {
                QChar n = raw[i + 1];
                if (n == QLatin1Char('n')) { text += QLatin1Char('\n'); ++i; continue; }
                if (n == QLatin1Char('t')) { text += QLatin1Char('\t'); ++i; continue; }
                if (n == QLatin1Char('\\')) { text += QLatin1Char('\\'); ++i; continue; }
            }
            text += c;
        }
        // If an id appears twice, the later line replaces the earlier one.
        out.insert(id, text);
    }
    return out;
}

} // namespace platform
