// What the other windows ask of the main window besides its members: the
// audio marks of the tiles, the still pictures under the grid editors, the
// caption font of the dialogs, the date format of the user's language and
// the makers of the windows the commands open.
//
// GetAudioMark runs on decoder threads too (it reads atomics); the rest runs
// on the UI thread.
#include "core/ViewerDlg.h"

#include "core/FrameGrab.h"
#include "local/LocalPlayThread.h"
#include "net/NetClient.h"
#include "ui/MaskGridCtrl.h"
#include "ui/MotionGridCtrl.h"
#include "video/DisplayDlg.h"

ViewerWindowMakers& RegisteredViewerWindows()
{
    static ViewerWindowMakers makers;
    return makers;
}

int GetDateFormatByLocale()
{
    return DateFormatForLanguageId(UserLanguageId());
}

int CViewerDlg::GetAudioMark(int mode, int channel)
{
    const int mark = GetAudioMarkAll(mode, channel);
    return mark == 1 ? 0 : mark;
}

void CViewerDlg::GetBoldLogFont(platform::LogFont* out, int points)
{
    CDisplayDlg* display = m_pDisplayDlg;
    if (!display || !out)
        return;
    // The display window's font brings nothing the caption font keeps: its
    // height, weight, quality and face are all the caption's own.
    platform::LogFont lf;
    lf.lfHeight = platform::FontHeightFromPoints(points);
    lf.lfWidth = 0;
    lf.lfWeight = platform::FW_BOLD;
    lf.lfQuality = platform::ANTIALIASED_QUALITY;
    lf.lfFaceName = QStringLiteral("Arial Bold");
    *out = lf;
}

bool CViewerDlg::GrabGridPicture(int channel, std::vector<std::uint8_t>& bottomUp, int* width, int* height, bool* yuv)
{
    CDisplayDlg* display = m_pDisplayDlg;
    if (!display || channel < 0 || channel > 15)
        return false;
    std::uint16_t active = 0;
    display->GetActiveMask(&active);
    const bool isActive = (active >> channel) & 1;
    switch (display->GetDisplayMode()) {
    case DISPLAY_LIVE:
    case DISPLAY_REMOTE_PLAY:
        // Only a channel on the page shown.
        if (!isActive || !((display->GetShownChannelMask() >> channel) & 1))
            return false;
        break;
    case DISPLAY_LOCAL_PLAY:
        if (!isActive)
            return false;
        break;
    default:
        return false;
    }
    SavedPicture picture;
    if (!display->CopyPictureForSave(channel, picture) || !MakeGridPicture(picture, bottomUp, height))
        return false;
    *width = picture.width;
    *yuv = picture.yuv;
    return true;
}

void CViewerDlg::GrabFrameForMotionGrid(CMotionGridCtrl* grid, int channel)
{
    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0;
    bool yuv = false;
    if (grid && GrabGridPicture(channel, pixels, &width, &height, &yuv)
        && grid->SetImage(this, pixels.data(), yuv ? 1 : 0, width, height))
        grid->m_bHasImage = 1;
}

void CViewerDlg::GrabFrameForMaskGrid(CMaskGridCtrl* grid, int channel)
{
    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0;
    bool yuv = false;
    if (grid && GrabGridPicture(channel, pixels, &width, &height, &yuv)
        && grid->SetImage(pixels.data(), yuv ? 1 : 0, width, height))
        grid->m_bHasImage = 1;
}
