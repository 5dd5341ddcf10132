#pragma once
// The still picture under the grid editors (motion areas, regions): a shown
// channel's picture as 24-bit blue, green, red pixels, bottom line first,
// without its top 8 lines (the recorder's picture carries its time stamp
// there). Pure logic.
#include "video/DisplayHost.h"

#include <cstdint>
#include <vector>

// The largest picture a grid takes and the lines left out at the top.
constexpr int kGridGrabMaxWidth = 720;
constexpr int kGridGrabMaxHeight = 576;
constexpr int kGridGrabTopLines = 8;

// Fills `bottomUp` (width x 3 bytes a line) and *height (the picture's height
// less the top lines) from a whole picture (planar 4:2:0 or RGB24 bottom-up,
// as the display copies it). False, and nothing written, for a picture wider
// than 720, higher than 576, not higher than 8 lines, of an odd size or whose
// bytes do not match its size.
bool MakeGridPicture(const SavedPicture& picture, std::vector<std::uint8_t>& bottomUp, int* height);
