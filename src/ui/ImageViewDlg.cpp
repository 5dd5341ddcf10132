#include "ui/ImageViewDlg.h"

#include "platform/Dc.h"

namespace {

// Template 106: a captioned tool window with a system menu, no title and no
// controls; its size is the picture's, set when it opens.
const platform::DialogTemplate& ViewTemplate()
{
    static const platform::DialogTemplate t{CImageViewDlg::IDD,
                                            320,
                                            240,
                                            platform::WS_POPUP | platform::WS_CAPTION | platform::WS_SYSMENU,
                                            "",
                                            {},
                                            platform::WS_EX_TOOLWINDOW};
    return t;
}

} // namespace

CImageViewDlg::CImageViewDlg(QWidget* parent) : platform::Dialog(&ViewTemplate(), parent) {}

bool CImageViewDlg::OnInitDialog()
{
    platform::Dialog::OnInitDialog();
    m_bitmap = CPictureCtrl::LoadPicture(m_strPath);
    if (m_bitmap.IsNull()) {
        m_nWidth = m_nHeight = 0;
        // Not a picture: the viewer ends before it is ever shown.
        EndDialog(platform::IDCANCEL);
        return false;
    }
    m_nWidth = m_bitmap.Width();
    m_nHeight = m_bitmap.Height();
    resize(m_nWidth + kExtraWidth, m_nHeight + kExtraHeight); // where it stands
    return false;
}

bool CImageViewDlg::OnEraseBkgnd(platform::Dc& dc)
{
    if (m_bitmap.IsNull())
        return true;
    const QRect r = rect();
    dc.SetStretchBltMode(platform::COLORONCOLOR);
    dc.StretchBlt(0, 0, r.width(), r.height(), m_bitmap, 0, 0, m_bitmap.Width(), m_bitmap.Height(), platform::SRCCOPY);
    return true;
}
