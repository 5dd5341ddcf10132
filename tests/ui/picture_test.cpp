// The picture control, the Load command's preview dialog and the picture
// viewer, on picture files made here: TIFF through libtiff, BMP and JPEG
// through Qt, and broken or oversized files.
#include "ui/ImageViewDlg.h"
#include "ui/PictureCtrl.h"
#include "ui/PreviewFileDlg.h"

#include "platform/TestUtil.h"
#include "video/Snapshot.h"

#include <QFile>
#include <QImage>
#include <QListView>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <tiffio.h>

#include <vector>

namespace {

// Writes a width x height TIFF of `samples` 8-bit samples a pixel (3 RGB, 4
// RGBA with unassociated alpha), one strip, from top-down pixel bytes.
bool WriteTiff(const QString& path, int width, int height, int samples, const std::vector<std::uint8_t>& pixels,
               std::uint16_t compression = COMPRESSION_NONE)
{
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!t)
        return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, std::uint32_t(width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, std::uint32_t(height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, std::uint32_t(height));
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    if (compression == COMPRESSION_ADOBE_DEFLATE)
        TIFFSetField(t, TIFFTAG_ZIPQUALITY, 9);
    if (samples == 4) {
        const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    bool ok = true;
    for (int y = 0; y < height && ok; ++y)
        ok = TIFFWriteScanline(t, const_cast<std::uint8_t*>(pixels.data()) + std::size_t(y) * width * samples,
                               std::uint32_t(y), 0) >= 0;
    TIFFClose(t);
    return ok;
}

// A little-endian TIFF of width x height 8-bit grey pixels, uncompressed in
// one strip of stripBytes bytes that follows the directory.
QByteArray HandMadeGreyTiff(std::uint32_t width, std::uint32_t height, std::uint32_t stripBytes)
{
    const std::uint32_t entries[][3] = {
        {256, 4, width},      // ImageWidth, a long
        {257, 4, height},     // ImageLength
        {258, 3, 8},          // BitsPerSample, a short
        {259, 3, 1},          // Compression: none
        {262, 3, 1},          // Photometric: black is zero
        {273, 4, 8 + 2 + 9 * 12 + 4}, // StripOffsets: behind the directory
        {277, 3, 1},          // SamplesPerPixel
        {278, 4, height},     // RowsPerStrip
        {279, 4, stripBytes}, // StripByteCounts
    };
    QByteArray out("II\x2A\0\x08\0\0\0", 8);
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.append(char(v >> (8 * i)));
    };
    put(9, 2);
    for (const auto& e : entries) {
        put(e[0], 2);
        put(e[1], 2);
        put(1, 4);
        put(e[2], 4);
    }
    put(0, 4);
    out.append(QByteArray(int(stripBytes), char(0x80)));
    return out;
}

// A big-endian TIFF (the snapshot writer's) cut at `at` bytes with its
// directory kept whole, as a file cut short and mended by hand would be: the
// writer puts the directory and the values it points to behind the strips,
// so that part moves to the cut, its pointers into itself moved with it. The
// strips that lay behind the cut now point into the directory or past the end.
QByteArray CutKeepingDirectory(const QByteArray& tiff, std::uint32_t at)
{
    auto get = [](const QByteArray& b, std::uint32_t offset, int bytes) {
        std::uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | std::uint8_t(b[qsizetype(offset) + i]);
        return v;
    };
    auto put = [](QByteArray& b, std::uint32_t offset, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[qsizetype(offset) + i] = char(v >> (24 - 8 * i));
    };
    const std::uint32_t dir = get(tiff, 4, 4);
    EXPECT_TRUE(tiff.startsWith("MM") && at < dir);
    QByteArray out = tiff.left(at) + tiff.mid(dir);
    put(out, 4, at);
    // Bytes a value of each field type takes: BYTE, ASCII, SHORT, LONG, RATIONAL ...
    static const std::uint32_t kTypeBytes[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    const std::uint32_t entries = get(out, at, 2);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::uint32_t entry = at + 2 + 12 * i;
        const std::uint32_t type = get(out, entry + 2, 2), count = get(out, entry + 4, 4);
        if (type < 13 && std::uint64_t(count) * kTypeBytes[type] > 4) // held elsewhere, not in the entry
            put(out, entry + 8, get(out, entry + 8, 4) - (dir - at));
    }
    return out;
}

QRgb PixelAt(const platform::Bitmap& b, int x, int y) { return b.Image().pixel(x, y) & 0xFFFFFF; }

class PictureFiles : public ::testing::Test {
protected:
    QString Path(const char* name) const { return dir.path() + "/" + name; }
    // A 3 x 2 picture: red, green, blue over white, black, grey.
    QImage Sample() const
    {
        QImage img(3, 2, QImage::Format_RGB888);
        const QRgb px[6] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                            qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(128, 128, 128)};
        for (int i = 0; i < 6; ++i)
            img.setPixel(i % 3, i / 3, px[i]);
        return img;
    }
    QString WriteSampleTiff(const char* name)
    {
        std::vector<std::uint8_t> bytes;
        const QImage img = Sample();
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                const QRgb c = img.pixel(x, y);
                bytes.insert(bytes.end(), {std::uint8_t(qRed(c)), std::uint8_t(qGreen(c)), std::uint8_t(qBlue(c))});
            }
        EXPECT_TRUE(WriteTiff(Path(name), 3, 2, 3, bytes));
        return Path(name);
    }
    void WriteBytes(const char* name, const QByteArray& bytes)
    {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(PictureFiles, TiffReadsWithItsColoursInPlace)
{
    for (const char* name : {"pic.tif", "PIC.TIF", "pic.tiff"}) {
        SCOPED_TRACE(name);
        const platform::Bitmap b = CPictureCtrl::LoadPicture(WriteSampleTiff(name));
        ASSERT_FALSE(b.IsNull());
        EXPECT_EQ(b.Width(), 3);
        EXPECT_EQ(b.Height(), 2);
        // Opaque colours are premultiplied by 255: full values become 254.
        EXPECT_EQ(PixelAt(b, 0, 0), qRgb(254, 0, 0) & 0xFFFFFF);
        EXPECT_EQ(PixelAt(b, 1, 0), qRgb(0, 254, 0) & 0xFFFFFF);
        EXPECT_EQ(PixelAt(b, 2, 0), qRgb(0, 0, 254) & 0xFFFFFF);
        EXPECT_EQ(PixelAt(b, 0, 1), qRgb(254, 254, 254) & 0xFFFFFF);
        EXPECT_EQ(PixelAt(b, 1, 1), 0u);
        EXPECT_EQ(PixelAt(b, 2, 1), qRgb(127, 127, 127) & 0xFFFFFF);
    }
}

TEST_F(PictureFiles, TiffAlphaShowsOverBlack)
{
    // Opaque red, and white that is wholly transparent.
    ASSERT_TRUE(WriteTiff(Path("alpha.tif"), 2, 1, 4, {255, 0, 0, 255, 255, 255, 255, 0}));
    const platform::Bitmap b = CPictureCtrl::LoadPicture(Path("alpha.tif"));
    ASSERT_FALSE(b.IsNull());
    EXPECT_EQ(PixelAt(b, 0, 0), qRgb(254, 0, 0) & 0xFFFFFF);
    EXPECT_EQ(PixelAt(b, 1, 0), 0u);
}

TEST_F(PictureFiles, AnyPictureByContentUnderABmpOrJpgName)
{
    const QImage sample = Sample().scaled(32, 32);
    ASSERT_TRUE(sample.save(Path("pic.bmp"), "BMP"));
    ASSERT_TRUE(sample.save(Path("pic.jpg"), "JPEG", 100));
    ASSERT_TRUE(sample.save(Path("pic.bmp.old"), "BMP")); // ".bmp" anywhere in the name
    // The content decides the decoder, whatever kind of picture it is.
    ASSERT_TRUE(sample.save(Path("bmp-inside.jpg"), "BMP"));
    ASSERT_TRUE(sample.save(Path("png-inside.jpg"), "PNG"));
    ASSERT_TRUE(sample.save(Path("png-inside.bmp"), "PNG"));
    for (const char* name :
         {"pic.bmp", "pic.jpg", "pic.bmp.old", "bmp-inside.jpg", "png-inside.jpg", "png-inside.bmp"}) {
        SCOPED_TRACE(name);
        const platform::Bitmap b = CPictureCtrl::LoadPicture(Path(name));
        ASSERT_FALSE(b.IsNull());
        EXPECT_EQ(b.Image().size(), QSize(32, 32));
        const QRgb c = b.Image().pixel(2, 2);
        EXPECT_GT(qRed(c), 200); // the red corner, whatever JPEG made of it
        EXPECT_LT(qBlue(c), 60);
    }
}

TEST_F(PictureFiles, NoPictureFromWhatIsNotOne)
{
    const QImage sample = Sample();
    ASSERT_TRUE(sample.save(Path("pic.jpeg"), "JPEG")); // only ".jpg" is taken
    ASSERT_TRUE(sample.save(Path("pic.png"), "PNG")); // a picture, but not under a name that is read
    WriteBytes("garbage.tif", QByteArray("II*\0 this is not a TIFF at all", 31));
    WriteBytes("garbage.jpg", QByteArray("\xFF\xD8\xFF\xE0 broken", 11));
    WriteBytes("empty.bmp", QByteArray());
    WriteBytes("text.jpg", QByteArray("just some words, no picture at all\n"));
    for (const char* name : {"pic.jpeg", "pic.png", "garbage.tif", "garbage.jpg", "text.jpg", "empty.bmp",
                             "missing.bmp", "missing.tif"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(CPictureCtrl::LoadPicture(Path(name)).IsNull());
    }
    EXPECT_TRUE(CPictureCtrl::LoadPicture(QString()).IsNull());
}

TEST_F(PictureFiles, OversizedTiffIsRefusedUnreadAndAWipedOneShowsBlack)
{
    // A header that claims 100000 x 100000 pixels: refused by its size.
    {
        TIFF* t = TIFFOpen(QFile::encodeName(Path("huge.tif")).constData(), "w");
        ASSERT_NE(t, nullptr);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 100000u);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 100000u);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1u);
        std::vector<std::uint8_t> row(300000, 0xFF);
        TIFFWriteScanline(t, row.data(), 0, 0);
        TIFFClose(t);
    }
    EXPECT_TRUE(CPictureCtrl::LoadPicture(Path("huge.tif")).IsNull());

    // A 64 x 64 picture whose pixel data is wiped: the picture keeps its
    // size, black.
    std::vector<std::uint8_t> white(64 * 64 * 3, 0xFF);
    ASSERT_TRUE(WriteTiff(Path("cut.tif"), 64, 64, 3, white));
    QFile f(Path("cut.tif"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // The strip follows the 8-byte header; the directory is at the end.
    for (int i = 8; i < 8 + 64 * 64 * 3; ++i)
        bytes[i] = 0;
    f.seek(0);
    f.write(bytes);
    f.close();
    const platform::Bitmap b = CPictureCtrl::LoadPicture(Path("cut.tif"));
    ASSERT_FALSE(b.IsNull());
    EXPECT_EQ(b.Image().size(), QSize(64, 64));
    EXPECT_EQ(PixelAt(b, 10, 10), 0u);

    EXPECT_TRUE(IsShowablePictureSize(16384, 2048));
    EXPECT_FALSE(IsShowablePictureSize(16385, 1));
    EXPECT_FALSE(IsShowablePictureSize(16384, 16384)); // 256 megapixels
    EXPECT_FALSE(IsShowablePictureSize(0, 5));
    EXPECT_FALSE(IsShowablePictureSize(std::int64_t(1) << 32, std::int64_t(1) << 32));
}

// A header may claim any size in a few bytes: a TIFF whose file cannot hold
// the pixels it claims (more than its strips' bytes can expand to under its
// compression) is refused before anything is reserved for it, and the preview
// shows it as no picture. Pictures packed as tightly as their compression
// allows are still shown.
TEST_F(PictureFiles, TiffThatItsFileCannotHoldIsRefused)
{
    // Grey pictures laid out by hand, directory first: a 187-byte file that
    // claims 1024 x 12287 pixels, and a 64 x 64 one a byte short of its
    // pixels (it used to show black) beside the whole one.
    struct Case {
        const char* name;
        std::uint32_t width, height, stripBytes;
        bool shown;
    };
    for (const Case c : {Case{"claims-12-megapixels.tif", 1024, 12287, 65, false},
                         Case{"cut-off.tif", 64, 64, 64 * 64 - 1, false}, Case{"whole.tif", 64, 64, 64 * 64, true}}) {
        SCOPED_TRACE(c.name);
        const QByteArray file = HandMadeGreyTiff(c.width, c.height, c.stripBytes);
        WriteBytes(c.name, file);
        if (c.width == 1024) {
            EXPECT_EQ(file.size(), 187);
        }
        const platform::Bitmap b = CPictureCtrl::LoadPicture(Path(c.name));
        EXPECT_EQ(b.IsNull(), !c.shown);
    }
    CPreviewFileDlg dlg(true, "Image", QString(), "TIFF files(*.tif)|*.tif||", nullptr);
    dlg.OnFileNameChange(Path("claims-12-megapixels.tif"));
    EXPECT_EQ(dlg.SizeText(), QString()); // as for any picture it cannot show

    // One colour throughout: each compression at about its best ratio.
    QImage grey(1024, 768, QImage::Format_RGB32); // as the snapshot writer takes it
    grey.fill(qRgb(90, 90, 90));
    ASSERT_TRUE(CSnapshotWriter::WriteTiff(grey, QFile::encodeName(Path("snapshot.tif")).toStdString())); // PackBits
    const std::vector<std::uint8_t> pixels(std::size_t(1024) * 768 * 3, 90);
    ASSERT_TRUE(WriteTiff(Path("deflate.tif"), 1024, 768, 3, pixels, COMPRESSION_ADOBE_DEFLATE));
    ASSERT_TRUE(WriteTiff(Path("lzw.tif"), 1024, 768, 3, pixels, COMPRESSION_LZW));
    for (const char* name : {"snapshot.tif", "deflate.tif", "lzw.tif"}) {
        SCOPED_TRACE(name);
        EXPECT_LT(QFile(Path(name)).size(), 1024 * 768 * 3 / 50); // packed tightly indeed
        const platform::Bitmap b = CPictureCtrl::LoadPicture(Path(name));
        ASSERT_FALSE(b.IsNull());
        EXPECT_EQ(b.Image().size(), QSize(1024, 768));
        EXPECT_EQ(PixelAt(b, 500, 400), qRgb(89, 89, 89) & 0xFFFFFF);
    }
}

// A snapshot whose strips cannot all be read (cut short, its directory
// whole) is refused like any damaged picture, never shown as its top part
// over rows of whatever the memory held.
TEST_F(PictureFiles, SnapshotWithItsStripsCutShortIsRefused)
{
    // Noise, so that PackBits keeps every row near its size.
    QImage noise(256, 192, QImage::Format_RGB32);
    std::uint32_t seed = 12345;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1103515245u + 12345u;
            noise.setPixel(x, y, QRgb(0xFF000000u | (seed >> 8)));
        }
    ASSERT_TRUE(CSnapshotWriter::WriteTiff(noise, QFile::encodeName(Path("whole.tif")).toStdString()));
    QFile whole(Path("whole.tif"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const platform::Bitmap shown = CPictureCtrl::LoadPicture(Path("whole.tif"));
    ASSERT_FALSE(shown.IsNull());
    EXPECT_EQ(shown.Image().size(), QSize(256, 192));

    // Cut at about the middle of its strips.
    WriteBytes("cut.tif", CutKeepingDirectory(bytes, std::uint32_t(noise.width() * noise.height() * 3 / 2)));
    EXPECT_TRUE(CPictureCtrl::LoadPicture(Path("cut.tif")).IsNull());
    CPreviewFileDlg dlg(true, "Image", QString(), "TIFF files(*.tif)|*.tif||", nullptr);
    dlg.OnFileNameChange(Path("cut.tif"));
    EXPECT_EQ(dlg.SizeText(), QString());
    EXPECT_EQ(dlg.PictureCtrl().PictureWidth(), 0);
}

TEST_F(PictureFiles, ControlStretchesThePictureAndForgetsIt)
{
    const QString tif = WriteSampleTiff("pic.tif");
    CPictureCtrl ctrl;
    ctrl.resize(30, 20);
    EXPECT_TRUE(ctrl.ShowFile(tif));
    EXPECT_EQ(ctrl.PictureWidth(), 3);
    EXPECT_EQ(ctrl.PictureHeight(), 2);
    EXPECT_EQ(ctrl.BitsPerPixel(), 32); // the screen's format
    QImage shot(30, 20, QImage::Format_RGB32);
    shot.fill(Qt::magenta);
    ctrl.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(shot.pixel(5, 5) & 0xFFFFFF, qRgb(254, 0, 0) & 0xFFFFFF);    // the red cell, ten times wider
    EXPECT_EQ(shot.pixel(25, 15) & 0xFFFFFF, qRgb(127, 127, 127) & 0xFFFFFF);

    EXPECT_TRUE(ctrl.ShowFile(Path("missing.tif")));
    EXPECT_EQ(ctrl.PictureWidth(), 0);
    EXPECT_EQ(ctrl.BitsPerPixel(), 0);
    shot.fill(Qt::magenta);
    ctrl.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(shot.pixel(5, 5) & 0xFFFFFF, qRgb(255, 0, 255) & 0xFFFFFF); // no background of its own
}

TEST_F(PictureFiles, PreviewShowsTheSizeOfTheSelectionAndForgetsItWithTheFolder)
{
    ASSERT_TRUE(Sample().scaled(800, 600).save(Path("snap.bmp"), "BMP"));
    CPreviewFileDlg dlg(true, "Image", QString(),
                        "JPEG files(*.jpg), BMP files(*.bmp), TIFF files(*.tif)|*.jpg;*.bmp;*.tif||", nullptr);
    EXPECT_EQ(dlg.nameFilters(),
              QStringList{"JPEG files(*.jpg), BMP files(*.bmp), TIFF files(*.tif) (*.jpg *.bmp *.tif)"});
    EXPECT_TRUE(dlg.testOption(QFileDialog::DontUseNativeDialog));
    ASSERT_NE(dlg.PreviewPane(), nullptr);
    EXPECT_TRUE(dlg.isAncestorOf(dlg.PreviewPane()));
    EXPECT_EQ(dlg.PictureCtrl().size(), QSize(360, 240));
    EXPECT_EQ(dlg.SizeText(), ""); // nothing picked yet

    dlg.OnFileNameChange(Path("snap.bmp"));
    EXPECT_EQ(dlg.SizeText(), "(800 x 600)");
    dlg.OnFileNameChange(Path("missing.jpg"));
    EXPECT_EQ(dlg.SizeText(), "");
    dlg.OnFileNameChange(Path("snap.bmp"));
    dlg.OnFolderChange();
    EXPECT_EQ(dlg.SizeText(), "");
    EXPECT_EQ(dlg.PictureCtrl().PictureWidth(), 0);

    // Moving to the file in the dialog's own list moves the preview (once
    // the dialog has read the folder).
    dlg.setDirectory(dir.path());
    auto* list = dlg.findChild<QListView*>("listView");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(PumpUntil([&] {
        const QAbstractItemModel* model = list->model();
        for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
            const QModelIndex i = model->index(row, 0, list->rootIndex());
            if (i.data().toString() == "snap.bmp")
                list->setCurrentIndex(i);
        }
        return dlg.SizeText() == "(800 x 600)";
    }));
}

TEST_F(PictureFiles, ViewerSizesItselfToThePictureWhereItStandsOrEndsUnshown)
{
    ASSERT_TRUE(Sample().scaled(200, 150).save(Path("snap.jpg"), "JPEG"));
    {
        platform::Window owner;
        owner.setGeometry(300, 200, 928, 698);
        CImageViewDlg viewer(&owner);
        viewer.m_strPath = Path("snap.jpg");
        viewer.move(40, 30); // the place it is given
        QRect shown;
        QString title;
        Qt::WindowType type = Qt::Widget;
        QTimer::singleShot(0, [&] {
            shown = QRect(viewer.pos(), viewer.size());
            title = viewer.windowTitle();
            type = viewer.windowType();
            viewer.EndDialog(platform::IDOK);
        });
        EXPECT_EQ(viewer.DoModal(), platform::IDOK);
        EXPECT_EQ(shown, QRect(40, 30, 200 + 44, 150 + 76)) << "sized where it stands, not moved";
        EXPECT_EQ(title, QString()) << "no title";
        EXPECT_EQ(type, Qt::Tool);
        EXPECT_EQ(viewer.PictureWidth(), 200);
    }
    for (const char* name : {"deleted.jpg", "notes.txt"}) {
        SCOPED_TRACE(name);
        CImageViewDlg viewer(nullptr);
        viewer.m_strPath = Path(name);
        // Should the viewer wait after all, this ends it with the wrong answer.
        QTimer::singleShot(0, &viewer, [&] { viewer.EndDialog(platform::IDOK); });
        EXPECT_EQ(viewer.DoModal(), platform::IDCANCEL);
        EXPECT_FALSE(viewer.isVisible());
        EXPECT_TRUE(viewer.Picture().IsNull());
    }
}
