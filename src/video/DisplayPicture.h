#pragma once
// Decoded pictures and the tile pictures made from them, without any widget.
//
// The decoder library writes a channel's picture as it decodes it: planar
// YUV 4:2:0 on the YUV path, packed 24-bit blue, green, red (top line first)
// on the RGB path; a picture of 480 or 576 lines holds its two fields one
// above the other. A tile shows it scaled straight from there into a picture
// of the tile's size in the screen's 32-bit format: one scaling pass per
// field shown, the field lines addressed by stride, so no line is moved
// before scaling. Painting the tile is then a plain copy.
//
// The preparation functions further down turn a decoded picture into the
// woven (and, for RGB, bottom-up) picture the tile shows, for the users that
// need it as a whole picture (snapshots).
#include "video/PlaneScaler.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <vector>

struct SwsContext;

// Every channel's picture buffer: one 720 x 576 picture at 3 bytes a pixel.
constexpr std::size_t kPictureBufferSize = 1244160;
constexpr int kMaxPictureWidth = 720;
constexpr int kMaxPictureHeight = 576;

// What the picture buffers hold, by drawing path (the values are the ones the
// display window reports as its picture kind).
enum class PictureKind : int { Rgb = 256, Yuv = 512 };

// Pictures of these heights arrive as two fields one after the other.
constexpr bool IsFieldPicture(int height) { return height == 480 || height == 576; }

// How a picture's fields are shown in its tile.
enum class FieldShow {
    Frame,              // not a field picture: the picture as it is
    Woven,              // both fields, line by line (de-interlacing off)
    FirstFieldDoubled,  // the first field's lines twice (de-interlacing on, YUV path)
    SecondFieldDoubled, // the second field's lines twice (de-interlacing on, RGB path)
};
// The field choice for a picture of `height` lines on `kind`'s path with the
// channel's Deinterlace setting (0 = de-interlace).
FieldShow FieldShowFor(PictureKind kind, int height, int deinterlace);

// True when a picture of this size fits the picture buffer in the given format
// and can be drawn (even sizes, so the 4:2:0 planes have whole lines).
bool IsDrawablePictureSize(int width, int height, bool yuv);
constexpr std::size_t RgbPictureBytes(int width, int height) { return std::size_t(width) * 3 * std::size_t(height); }
constexpr std::size_t YuvPictureBytes(int width, int height) { return std::size_t(width) * std::size_t(height) * 3 / 2; }

// The part of a picture that is shown: the recorder's pictures carry blank
// edges (a few columns on 352-wide pictures, some lines top and bottom).
struct PictureCrop {
    int left = 0, top = 0, right = 0, bottom = 0; // pixels left out on each side
};
// `yuvPath` also leaves the left columns out on the right side.
PictureCrop CropFor(int width, int height, bool yuvPath);

// Where a decoded picture's lines are: the library's output buffer (fields
// stacked, the first above the second) or a picture the library holds (fields
// interleaved). Field lines are addressed by a stride, so either is scaled as
// it lies.
struct PictureView {
    PictureKind kind = PictureKind::Rgb;
    // The drawing path the picture is shown on, which decides its crop: an
    // RGB path may be handed planar pictures by the library.
    PictureKind path = PictureKind::Rgb;
    int width = 0, height = 0;
    // Line 0 of each plane of the whole picture and the distance between its
    // lines (RGB: plane 0 only). Used for pictures without fields.
    const std::uint8_t* plane[3] = {};
    int stride[3] = {};
    // Line 0 of each plane of field 0 (the first) and 1, and the distance
    // between one field's lines. Used for pictures of 480 and 576 lines.
    const std::uint8_t* field[2][3] = {};
    int fieldStride[3] = {};

    bool IsNull() const { return plane[0] == nullptr || width <= 0 || height <= 0; }
};
// The picture in an output buffer as the decoder library writes it.
PictureView ViewOfBuffer(const std::uint8_t* buffer, int width, int height, PictureKind kind);
// A planar 4:2:0 picture whose fields are interleaved, the first field's
// lines being those of parity `firstField`.
PictureView ViewOfInterleaved(const std::uint8_t* const plane[3], const int stride[3], int width, int height,
                              int firstField);
// Writes the picture into an output buffer the way the library does (fields
// stacked), for a picture that must outlive the one it views.
void CopyToBuffer(const PictureView& view, std::uint8_t* buffer, std::size_t bufferSize);
// A stacked 4:2:0 field picture made whole as its tile shows it: fields woven,
// or the first or the second field's lines twice.
void WeaveYuvFieldsTo(std::uint8_t* dst, const std::uint8_t* src, int width, int height, FieldShow fields);

// The 32-bit formats a tile picture may be made in (those a backing store of
// a 24- or 32-bit screen uses); any other request gets Format_RGB32.
QImage::Format TileImageFormat(QImage::Format wanted);
// A tile picture: lines padded to 64 bytes and room behind the last one, so
// libswscale's vector stores stay inside it.
QImage MakeTileImage(int tileWidth, int tileHeight, QImage::Format format);
int TileBytesPerLine(int tileWidth);

// Scales decoded pictures into tile pictures. One per channel;
// not thread-safe (its owner guards it).
//
// A planar picture is scaled plane by plane per field shown into planar YUV
// of the tile's size (CPlaneScaler: bilinear, as libswscale's fast bilinear
// scales, at about a third of its cost), then turned into the tile's 32-bit
// pixels by libswscale's vector code. A packed RGB picture is scaled by our
// own bilinear code.
class CTileScaler {
public:
    CTileScaler() = default;
    ~CTileScaler();
    CTileScaler(const CTileScaler&) = delete;
    CTileScaler& operator=(const CTileScaler&) = delete;

    // Scales the decoded picture into `out`, tileWidth x tileHeight in
    // `format`, leaving the crop out and showing the fields as `fields` says.
    // False when there is nothing to draw (`out` may then hold anything).
    // `out` must be a null QImage or one this function (or MakeTileImage)
    // made: an unshared one of the tile's shape is written through as it is,
    // and the conversion writes into the room MakeTileImage leaves behind the
    // last line, which a QImage made elsewhere lacks.
    bool Scale(const PictureView& picture, FieldShow fields, int tileWidth, int tileHeight, QImage::Format format,
               QImage& out);

private:
    struct Setup {
        int srcW = 0, srcH = 0, srcFormat = -1, dstW = 0, dstH = 0, dstFormat = -1;
        bool operator==(const Setup&) const = default;
    };
    struct Pass {
        SwsContext* ctx = nullptr;
        Setup setup;
    };
    struct Planes {
        const std::uint8_t* data[3];
        int stride[3];
    };
    // One libswscale pass of srcW x srcH from `src` into dstW x dstH at `dst`.
    bool Run(Pass& pass, const Planes& src, int srcW, int srcH, int srcFormat, const Planes& dst, int dstW, int dstH,
             int dstFormat);
    static Planes SourcePlanes(const PictureView& v, int field, int top, int left);
    // The three planes of srcW x srcH planar 4:2:0 into dstW x dstH.
    void ScalePlanes(const Planes& src, int srcW, int srcH, const Planes& dst, int dstW, int dstH);
    bool ScaleYuv(const PictureView& picture, FieldShow fields, int tileWidth, int tileHeight, QImage& out);
    bool ScaleRgb(const PictureView& picture, FieldShow fields, int tileWidth, int tileHeight, QImage& out);

    // Packed blue, green, red lines into 32-bit pixel lines, bilinear.
    void ScaleBgr(const std::uint8_t* src, int srcStride, int srcW, int srcH, std::uint8_t* dst, int dstStride,
                  int dstW, int dstH);
    struct Column {
        int left, right;     // byte offsets of the two source pixels
        std::uint32_t weight; // of the right one, in 1/256
    };

    CPlaneScaler m_luma, m_chroma;    // the picture's planes to the tile's size
    Pass m_convert;                   // tile-sized planar YUV to the tile's pixels
    std::vector<std::uint8_t> m_tile; // the tile-sized planar YUV
    std::vector<Column> m_column;     // the source columns of each tile column (packed RGB)
    int m_columnSource = 0;
};

// --- preparation into a whole picture (snapshots) ------------------------------
// RGB: turns the picture bottom-up; pictures of 480 or 576 lines get their two
// fields woven on the way. `scratch` is reused between calls.
void FlipRgbPicture(std::uint8_t* picture, int width, int height, std::vector<std::uint8_t>& scratch);
// The same into another buffer (which must not overlap the picture).
void FlipRgbPictureTo(std::uint8_t* dst, const std::uint8_t* src, int width, int height);
// Every odd buffer line becomes a copy of the even line below it: after the
// flip this shows the second field's lines twice (de-interlacing by doubling).
void DoubleFieldLines(std::uint8_t* picture, int width, int height);
// YUV: weaves the two fields of a 480- or 576-line planar 4:2:0 picture in
// place: output line 2k is first-field line k, line 2k + 1 second-field line
// k, or first-field line k again when `secondField` is false. Chroma planes
// likewise with height / 4 line pairs. Other heights are left alone.
void WeaveYuvPicture(std::uint8_t* picture, int width, int height, bool secondField,
                     std::vector<std::uint8_t>& scratch);
// The same into another buffer (which must not overlap the picture); other
// heights write nothing.
void WeaveYuvPictureTo(std::uint8_t* dst, const std::uint8_t* src, int width, int height, bool secondField);
