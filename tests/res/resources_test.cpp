#include "platform/Resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

using namespace platform;

namespace {

struct BitmapSpec {
    unsigned id;
    int width, height, frames;
    QString where;
    QString label;
};

std::vector<BitmapSpec> ListedBitmaps()
{
    std::vector<BitmapSpec> out;
    QDir dir(QStringLiteral(KELM_RES_SOURCE_DIR "/bitmaps"));
    for (const QString& name : dir.entryList({QStringLiteral("*.tsv")}, QDir::Files)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        int line = 0;
        for (const QByteArray& raw : f.readAll().split('\n')) {
            ++line;
            if (raw.trimmed().isEmpty() || raw.startsWith('#'))
                continue;
            QList<QByteArray> c = raw.split('\t');
            if (c.size() < 5)
                continue;
            out.push_back({c[0].trimmed().toUInt(), c[1].toInt(), c[2].toInt(), c[3].toInt(),
                           QStringLiteral("%1:%2").arg(name).arg(line),
                           c.size() > 5 ? QString::fromUtf8(c[5].trimmed()) : QString()});
        }
    }
    return out;
}

QHash<unsigned, QString> ListedStrings()
{
    QHash<unsigned, QString> all;
    QDir dir(QStringLiteral(KELM_RES_SOURCE_DIR "/strings"));
    for (const QString& name : dir.entryList({QStringLiteral("*.tsv")}, QDir::Files)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            all.insert(ParseStringTable(f.readAll()));
    }
    return all;
}

class ResourceLibrary : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Resources::Instance().Open(Resources::DefaultPath())) << "KelmRes.rcc not built"; }
};

} // namespace

TEST_F(ResourceLibrary, EveryListedBitmapHasItsSizeAndFrames)
{
    auto specs = ListedBitmaps();
    ASSERT_FALSE(specs.empty());
    for (const BitmapSpec& s : specs) {
        Bitmap b = Resources::Instance().LoadBitmap(s.id);
        ASSERT_FALSE(b.IsNull()) << "id " << s.id << " (" << s.where.toStdString() << ")";
        EXPECT_EQ(b.Width(), s.width * s.frames) << "id " << s.id;
        EXPECT_EQ(b.Height(), s.height) << "id " << s.id;
    }
}

TEST_F(ResourceLibrary, ButtonStripsDrawEachStateDifferently)
{
    // The main window's channel button 1: normal, selected, hover and disabled
    // must be told apart at a glance.
    Bitmap b = Resources::Instance().LoadBitmap(1520);
    ASSERT_FALSE(b.IsNull());
    const int w = 30;
    std::vector<QRgb> centre;
    for (int f = 0; f < 4; ++f)
        centre.push_back(b.Image().pixel(f * w + 4, 17));
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            EXPECT_NE(centre[i], centre[j]) << "frames " << i << " and " << j;
    // Buttons' rounded corners show the face behind them, in the main
    // window and in the pop-ups alike: a hole there would show whatever lies
    // behind the window.
    EXPECT_EQ(b.Image().pixel(0, 0), qRgb(0x1F, 0x29, 0x33)) << "main window corners show the face";
    Bitmap popup = Resources::Instance().LoadBitmap(2009);
    ASSERT_FALSE(popup.IsNull());
    EXPECT_EQ(popup.Image().pixel(0, 0), qRgb(0x1F, 0x29, 0x33)) << "a dialog button's corners show the face";
    // A selected button whose owner draws a light caption (the keypad's
    // Preset and Call) is deep, so the caption reads.
    Bitmap keypad = Resources::Instance().LoadBitmap(2232);
    ASSERT_FALSE(keypad.IsNull());
    EXPECT_LT(qGray(keypad.Image().pixel(100 + 50, 13)), 80) << "selected face";
    EXPECT_GT(qGray(qRgb(98, 234, 241)) - qGray(keypad.Image().pixel(100 + 50, 13)), 100) << "against its caption";
    // The keypad's Tour, whose caption is the skin's, selected looks like them.
    Bitmap tour = Resources::Instance().LoadBitmap(1840);
    ASSERT_FALSE(tour.IsNull());
    EXPECT_EQ(tour.Image().pixel(30 + 2, 13), keypad.Image().pixel(100 + 2, 13)) << "Tour's selected face";
}

TEST_F(ResourceLibrary, TheRemoteSetupTabsCaptionInOneSize)
{
    // Display, Rec, System, Event: the first capital of each is as tall as
    // the others' (one pixel for the S's round overshoot).
    std::vector<int> heights;
    for (unsigned id : {2020u, 2021u, 2022u, 2023u}) {
        Bitmap b = Resources::Instance().LoadBitmap(id);
        ASSERT_FALSE(b.IsNull()) << id;
        const auto ink = [&](int x, int y) { return qGray(b.Image().pixel(x, y)) > 200; };
        int left = -1;
        for (int x = 4; x < 67 && left < 0; ++x)
            for (int y = 4; y < 61; ++y)
                if (ink(x, y)) {
                    left = x;
                    break;
                }
        ASSERT_GE(left, 0) << id;
        int top = 65, bottom = -1;
        for (int x = left; x < left + 5; ++x)
            for (int y = 4; y < 61; ++y)
                if (ink(x, y)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        heights.push_back(bottom - top + 1);
    }
    for (int h : heights)
        EXPECT_NEAR(h, heights.front(), 1);
}

TEST_F(ResourceLibrary, TheMutedSpeakerLooksOffNotOn)
{
    // The Sound button shows muted as its alternate state (4, hovered 6): the
    // plain faces of states 0 and 2 with another glyph, and nowhere the accent
    // that marks an "on".
    const Bitmap b = Resources::Instance().LoadBitmap(1570);
    ASSERT_FALSE(b.IsNull());
    const QImage img = b.Image();
    const int w = 28;
    auto frame = [&](int f) { return img.copy(f * w, 0, w, img.height()); };
    auto accented = [](const QImage& f) {
        for (int y = 0; y < f.height(); ++y)
            for (int x = 0; x < f.width(); ++x) {
                const QColor c = f.pixelColor(x, y);
                if (c.blue() > 150 && c.blue() > c.red() + 80)
                    return true;
            }
        return false;
    };
    ASSERT_TRUE(accented(frame(1))) << "the selected look carries the accent";
    for (int muted : {4, 6}) {
        SCOPED_TRACE(muted);
        const QImage plain = frame(muted == 4 ? 0 : 2), off = frame(muted);
        EXPECT_FALSE(accented(off));
        EXPECT_NE(off, plain) << "a glyph of its own";
        for (QPoint p : {QPoint(4, 5), QPoint(w / 2, 0), QPoint(w - 4, img.height() - 5)})
            EXPECT_EQ(off.pixel(p), plain.pixel(p)) << "face and edge at " << p.x() << "," << p.y();
    }
}

TEST_F(ResourceLibrary, EveryListedTextLoads)
{
    auto texts = ListedStrings();
    ASSERT_FALSE(texts.isEmpty());
    for (auto it = texts.begin(); it != texts.end(); ++it)
        EXPECT_EQ(Resources::Instance().LoadString(it.key()), it.value()) << it.key();
    EXPECT_EQ(Resources::Instance().LoadString(5000), QStringLiteral("Connect"));
}

TEST(ProgramBitmaps, LogoVideoLossAndIdlePicturesBesideTheProgram)
{
    struct Case { const char* file; int w, h; };
    for (Case c : {Case{"LogoD.bmp", 139, 34}, Case{"VdoLoss.bmp", 352, 240}, Case{"ComMark.bmp", 352, 240}}) {
        QImage img(QFileInfo(Resources::DefaultPath()).dir().filePath(QString::fromLatin1(c.file)));
        ASSERT_FALSE(img.isNull()) << c.file;
        EXPECT_EQ(img.size(), QSize(c.w, c.h)) << c.file;
    }
}

TEST_F(ResourceLibrary, TickBoxFacesFillExactlyTheirMaskShape)
{
    // The tick box is cut by mask 1694 (black inside): a face pixel outside the
    // shape would never show, a hole inside it would show magenta.
    const Bitmap mask = Resources::Instance().LoadBitmap(1694);
    ASSERT_FALSE(mask.IsNull());
    for (unsigned face : {1692u, 1693u}) {
        const Bitmap b = Resources::Instance().LoadBitmap(face);
        ASSERT_EQ(b.Image().size(), mask.Image().size()) << face;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) {
                const QRgb m = mask.Image().pixel(x, y);
                ASSERT_TRUE(m == qRgb(0, 0, 0) || m == qRgb(255, 255, 255)) << x << "," << y;
                EXPECT_EQ(b.Image().pixel(x, y) != qRgb(255, 0, 255), m == qRgb(0, 0, 0))
                    << face << " at " << x << "," << y;
            }
    }
}

TEST_F(ResourceLibrary, FacesInsideWindowsHaveNoHoles)
{
    // A face listed with the colour of what lies behind it ("glyph@#RRGGBB",
    // "edges,top,height,#RRGGBB") sits inside a window: a colour-key pixel
    // left in it would cut a hole through that window to whatever is below.
    // The side menus' face (search, local search, remote and local setup) is
    // always a child of its window, whatever its listing says.
    const std::vector<unsigned> insideWindows = {1652};
    int checked = 0;
    std::vector<unsigned> seen;
    for (const BitmapSpec& s : ListedBitmaps()) {
        const QString first = s.label.section(QLatin1Char('|'), 0, 0);
        const bool inside = std::find(insideWindows.begin(), insideWindows.end(), s.id) != insideWindows.end();
        if (!inside && !first.contains(QStringLiteral("@#")) && !first.contains(QStringLiteral(",#")))
            continue;
        if (inside)
            seen.push_back(s.id);
        const Bitmap b = Resources::Instance().LoadBitmap(s.id);
        ASSERT_FALSE(b.IsNull()) << s.where.toStdString();
        ++checked;
        int holes = 0;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x)
                holes += b.Image().pixel(x, y) == qRgb(255, 0, 255);
        EXPECT_EQ(holes, 0) << "bitmap " << s.id << " (" << s.where.toStdString() << ")";
    }
    EXPECT_GT(checked, 0);
    EXPECT_EQ(seen.size(), insideWindows.size());
}
