#pragma once
// Preparing decoded pictures for a tile, without any widget:
//  - RGB path: the decoder writes 24-bit pictures (blue, green, red; top line
//    first); they are turned bottom-up with the two fields woven, optionally
//    line-doubled, and drawn scaled.
//  - YUV path: planar 4:2:0 pictures are woven in place and copied into the
//    tile's own YV12 planes (Y, V, U), from which one libswscale pass converts
//    and scales straight to the tile's size.
// Both end in a QImage of the tile's size that the display window paints.
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <vector>

struct SwsContext;

// Every channel's picture buffer: one 720 x 576 picture at 3 bytes a pixel.
constexpr std::size_t kPictureBufferSize = 1244160;
constexpr int kMaxPictureWidth = 720;
constexpr int kMaxPictureHeight = 576;

// Pictures of these heights arrive as two fields one after the other.
constexpr bool IsFieldPicture(int height) { return height == 480 || height == 576; }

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

// --- RGB path (in place, in a picture buffer) ---------------------------------
// Turns the picture bottom-up; pictures of 480 or 576 lines get their two
// fields woven on the way. `scratch` is reused between calls.
void FlipRgbPicture(std::uint8_t* picture, int width, int height, std::vector<std::uint8_t>& scratch);
// The same into another buffer (which must not overlap the picture).
void FlipRgbPictureTo(std::uint8_t* dst, const std::uint8_t* src, int width, int height);
// Every odd buffer line becomes a copy of the even line below it: after the
// flip this shows the second field's lines twice (de-interlacing by doubling).
void DoubleFieldLines(std::uint8_t* picture, int width, int height);

// --- YUV path -----------------------------------------------------------------
// Weaves the two fields of a 480- or 576-line planar 4:2:0 picture in place:
// output line 2k is first-field line k, line 2k + 1 second-field line k, or
// first-field line k again when `secondField` is false. Chroma planes likewise
// with height / 4 line pairs. Other heights are left alone.
void WeaveYuvPicture(std::uint8_t* picture, int width, int height, bool secondField,
                     std::vector<std::uint8_t>& scratch);
// The same into another buffer (which must not overlap the picture); other
// heights write nothing.
void WeaveYuvPictureTo(std::uint8_t* dst, const std::uint8_t* src, int width, int height, bool secondField);

// A tile's YV12 planes (Y, then V, then U), the size the stream announced at
// its last key picture.
class CYuvSurface {
public:
    // Gives the planes this size (reallocating only when it changes). A size
    // that cannot be drawn releases the planes.
    void Ensure(int width, int height);
    void Release();
    bool IsNull() const { return m_width == 0; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Copies a planar 4:2:0 picture (Y, U, V) into the planes. A picture whose
    // size differs from the planes' is refused: the planes keep what they hold.
    bool CopyPicture(const std::uint8_t* picture, int width, int height);
    const std::uint8_t* Y() const { return m_planes.data(); }
    const std::uint8_t* V() const { return m_planes.data() + std::size_t(m_width) * m_height; }
    const std::uint8_t* U() const { return V() + std::size_t(m_width / 2) * (m_height / 2); }

private:
    std::vector<std::uint8_t> m_planes;
    int m_width = 0, m_height = 0;
};

// Converts and scales a picture to a tile-sized 32-bit image with libswscale.
// One per channel; not thread-safe (the channel's tile lock guards it).
class CTileScaler {
public:
    CTileScaler() = default;
    ~CTileScaler();
    CTileScaler(const CTileScaler&) = delete;
    CTileScaler& operator=(const CTileScaler&) = delete;

    // From the YV12 planes, leaving out the crop. False (image untouched) when
    // the surface is empty or the crop or tile leaves nothing to draw.
    bool ScaleYuv(const CYuvSurface& surface, const PictureCrop& crop, int tileWidth, int tileHeight, QImage& out);
    // From a bottom-up 24-bit picture (blue, green, red) of width x height.
    bool ScaleRgb(const std::uint8_t* picture, int width, int height, const PictureCrop& crop, int tileWidth,
                  int tileHeight, QImage& out);

private:
    bool Prepare(int srcW, int srcH, int srcFormat, int dstW, int dstH, QImage& out);
    struct Setup {
        int srcW = 0, srcH = 0, srcFormat = -1, dstW = 0, dstH = 0;
        bool operator==(const Setup&) const = default;
    };
    SwsContext* m_ctx = nullptr;
    Setup m_setup;
};
