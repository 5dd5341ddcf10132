// A small skinned dialog with image buttons, for looking at the skin under a
// real X server (scripts/screenshot): its face comes from the main window's
// skin pieces, so the rounded corners are magenta holes; it drags by its top
// strip and filters keys like the program's windows.
#include "platform/Dialog.h"
#include "platform/Resources.h"
#include "platform/System.h"
#include "ui/ImageButton.h"
#include "ui/SkinHelper.h"

#include <QApplication>

namespace {

// Six owner-drawn buttons, 401 to 406; their 10×10 place in the template is replaced by
// OnInitDialog's MoveWindow calls.
const platform::DialogTemplate kDemo{
    1, 360, 200, platform::WS_POPUP | platform::WS_VISIBLE, "Skin",
    {{401, platform::ControlKind::Button, 0, 0, 10, 10, platform::BS_OWNERDRAW, ""},
     {402, platform::ControlKind::Button, 0, 0, 10, 10, platform::BS_OWNERDRAW, ""},
     {403, platform::ControlKind::Button, 0, 0, 10, 10, platform::BS_OWNERDRAW, ""},
     {404, platform::ControlKind::Button, 0, 0, 10, 10, platform::BS_OWNERDRAW, ""},
     {405, platform::ControlKind::Button, 0, 0, 10, 10, platform::BS_OWNERDRAW, ""},
     {406, platform::ControlKind::Button, 0, 0, 10, 10, platform::BS_OWNERDRAW, ""}}};

class CSkinDemoDlg : public platform::Dialog {
public:
    CSkinDemoDlg() : platform::Dialog(&kDemo) {}

protected:
    void DoDataExchange() override
    {
        // Attaches controls 401 to 406 to m_btn[0] to m_btn[5], so button index i always pairs
        // with control 401 + i.
        for (int i = 0; i < 6; ++i)
            SubclassDlgItem(401 + i, &m_btn[i]);
    }
    bool OnInitDialog() override
    {
        // Loads skin pieces 1500 to 1508 in row-major order, matching OnEraseBkgnd's r * 3 + c
        // index.
        for (int i = 0; i < 9; ++i)
            m_bmpSkin[i].LoadBitmap(1500 + i);
        const unsigned ids[6] = {1520, 1521, 1522, 1523, 1624, 1569};
        for (int i = 0; i < 6; ++i) {
            m_btn[i].SetBitmap(ids[i]);
            // The first four buttons are 30×34 at x = 40, 74, 108 and 142; the last two are 37×32
            // at x = 200 and 240; all sit at y = 100.
            m_btn[i].MoveWindow(i < 4 ? 40 + i * 34 : 200 + (i - 4) * 40, 100, i < 4 ? 30 : 37, i < 4 ? 34 : 32);
        }
        // Shows one button selected, one disabled and one in alternate state 4, so a single
        // screenshot holds several looks.
        m_btn[1].SetState(1);
        m_btn[2].Enable(false);
        m_btn[3].SetState(4);
        MoveWindow(100, 100, 360, 200);
        // The drag strip is 58 pixels tall, the same height as the skin's top row (y[1]).
        SetDragRect(platform::Rect(0, 0, 360, 58));
        SetKeyFilter(true);
        CSkinHelper::SetWindowOpacity(this, 255);
        return true;
    }
    bool OnEraseBkgnd(platform::Dc& dc) override
    {
        // Grid edges that cover the whole 360×200 face. For example, the middle cell (r = 1, c =
        // 1) spans x 86 to 273 and y 58 to 128.
        const int x[4] = {0, 86, 273, 360}, y[4] = {0, 58, 128, 200};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m_skin.DrawSkinBitmap(&dc, &m_bmpSkin[r * 3 + c], x[c], y[r], x[c + 1], y[r + 1], true, 0);
        dc.SetBkMode(platform::TRANSPARENT);
        dc.SetTextColor(platform::RGB(0xE4, 0xE7, 0xEB));
        platform::Font f;
        f.CreatePointFont(12, platform::FW_BOLD, "Arial Bold");
        dc.SelectObject(&f);
        dc.DrawText(platform::Resources::Instance().LoadString(5000), platform::Rect(20, 10, 340, 50),
                    platform::DT_LEFT | platform::DT_VCENTER | platform::DT_SINGLELINE);
        // Deselects the local font before it is destroyed at the end of this scope.
        dc.SelectObject(static_cast<const platform::Font*>(nullptr));
        return true;
    }
    void OnCommand(int id, int code) override
    {
        // Only a click on button 406 ends the dialog, and it ends it with IDCANCEL.
        if (id == 406 && code == platform::BN_CLICKED)
            EndDialog(platform::IDCANCEL);
    }

private:
    CSkinHelper m_skin;
    platform::Bitmap m_bmpSkin[9];
    CImageButton m_btn[6];
};

} // namespace

int main(int argc, char** argv)
{
    platform::PrepareQtEnvironment();
    QApplication app(argc, argv);
    CSkinDemoDlg dlg;
    // The exit status is 0 only for IDOK. Closing through button 406 gives IDCANCEL and therefore
    // status 1.
    return dlg.DoModal() == platform::IDOK ? 0 : 1;
}
