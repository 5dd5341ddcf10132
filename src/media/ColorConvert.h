#pragma once
// Planar YUV 4:2:0 to packed 24-bit pixels (blue, green, red), BT.601 limited
// range in 6-bit fixed point. Used by the snapshot path, the main window's
// picture commands and compiled into the decoder library as well, so this file
// stays plain C++: no window or platform header may come in here.
#include <cstdint>

// out       first output pixel; output row r starts 3 * outRowWidth * r bytes after it
// outRowWidth  output row width in pixels (>= width)
// y, u, v   plane pointers; yStride and uvStride are the row strides in bytes
// width, height  picture size in pixels. Any size is converted: each pixel takes
//           the chroma sample at (x / 2, y / 2), so the chroma planes must hold
//           (width + 1) / 2 by (height + 1) / 2 samples.
// Rows come out in the same order as they go in.
void ConvertYV12ToBGR24(std::uint8_t* out, int outRowWidth,
                        const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v,
                        int yStride, int uvStride, int width, int height);

// One pixel of the same formula; the converter above gives exactly this for every pixel.
void ConvertYuvPixelToBGR(int y, int u, int v, std::uint8_t bgr[3]);
