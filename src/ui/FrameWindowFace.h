#pragma once
// What the big skinned frame windows (remote search, local search, local
// setup) share of their face: the OK and Cancel text buttons at the bottom
// right, the close button at the top right, and the notice over the page
// area while no page shows there. UI thread only.
#include "platform/Types.h"

namespace platform { class Dc; }
class CImageButton;
class CTextImageButton;

// The page area of a frame window: where its pages stand.
constexpr platform::Rect kFramePageArea{194, 78, 603, 501};

// OK (400, 516) and Cancel (501, 516) in the frame windows' text-button
// look, and the close button (bitmap 1651) at (580, 12).
void SetupFrameButtons(CTextImageButton& ok, CTextImageButton& cancel, CImageButton& close);
// The notice (text 5810) centred over the page area in bold 11-point
// "Arial Bold", 0xD7D700.
void DrawFramePageNotice(platform::Dc& dc);
