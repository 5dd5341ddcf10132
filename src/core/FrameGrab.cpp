/*
 * Turns a display picture into the grid editors' still: 24-bit blue, green, red lines, bottom line
 * first, with the top kGridGrabTopLines lines dropped. A planar 4:2:0 picture is converted whole,
 * top line first, into a scratch buffer, and its lines are then copied in reverse order. An RGB
 * picture is already bottom-up, so its top lines are the last bytes and only the leading lines are
 * kept. Nothing is written to the outputs until every check has passed.
 */
#include "core/FrameGrab.h"

#include "media/ColorConvert.h"
#include "video/DisplayPicture.h"

#include <cstring>

bool MakeGridPicture(const SavedPicture& picture, std::vector<std::uint8_t>& bottomUp, int* height)
{
    const int w = picture.width, h = picture.height;
    // Even sizes keep the half-width, half-height colour planes whole. At 720x576 a line is 2160
    // bytes and 568 lines are kept.
    if (w <= 0 || w > kGridGrabMaxWidth || h <= kGridGrabTopLines || h > kGridGrabMaxHeight || (w & 1) || (h & 1))
        return false;
    const std::size_t line = std::size_t(w) * 3;
    const int kept = h - kGridGrabTopLines;
    if (picture.yuv) {
        if (picture.picture.size() != YuvPictureBytes(w, h))
            return false;
        // Converted top line first, then turned over without the top lines.
        std::vector<std::uint8_t> topDown(line * std::size_t(h));
        const std::uint8_t* y = picture.picture.data();
        const std::uint8_t* u = y + std::size_t(w) * std::size_t(h);
        // The two colour planes are each a quarter of the luma plane. At 720x576 the luma plane
        // takes 414720 bytes, and V starts 103680 bytes after U.
        const std::uint8_t* v = u + std::size_t(w) * std::size_t(h) / 4;
        ConvertYV12ToBGR24(topDown.data(), w, y, u, v, w, w / 2, w, h);
        bottomUp.resize(line * std::size_t(kept));
        for (int r = 0; r < kept; ++r)
            std::memcpy(bottomUp.data() + std::size_t(r) * line, topDown.data() + std::size_t(h - 1 - r) * line, line);
    } else {
        if (picture.picture.size() != RgbPictureBytes(w, h))
            return false;
        // Already bottom line first: the lines before the top ones.
        bottomUp.assign(picture.picture.begin(), picture.picture.begin() + std::ptrdiff_t(line * std::size_t(kept)));
    }
    *height = kept;
    return true;
}
