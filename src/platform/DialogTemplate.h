#pragma once
// Dialog templates as tables: each dialog class keeps its template (control
// id, kind, place, style bits, text) in its own source file and hands it to
// platform::Dialog. Controls are created in table order, which is also the tab
// order; a control with WS_GROUP starts a group that runs up to the next one
// (Window::GetNextDlgGroupItem walks it). CheckBox and RadioButton entries
// without button type bits are automatic ones. Places are client pixels.
//
//   static const platform::DialogTemplate kTemplate{
//       210, 300, 120, platform::WS_POPUP, "Password",
//       {{1, platform::ControlKind::Button, 40, 80, 70, 24, platform::BS_OWNERDRAW, "OK"}}};
//
// A template may also be registered by id (RegisterDialogTemplate) for code
// that opens dialogs by template number.
#include <QString>
#include <vector>

namespace platform {

enum class ControlKind {
    Button,      // push button (the program's buttons subclass it)
    Static,      // text label
    Edit,
    ListView,
    Slider,
    IpAddress,
    CheckBox,
    RadioButton,
    ComboBox,
    GroupBox,
    Custom,      // a plain window: the owner subclasses it with its own class
};

struct ControlTemplate {
    int id = 0;
    ControlKind kind = ControlKind::Custom;
    int x = 0, y = 0, cx = 0, cy = 0;
    unsigned style = 0;        // WS_VISIBLE is implied unless `hidden`
    const char* text = "";
    bool hidden = false;
    bool disabled = false;
};

struct DialogTemplate {
    int id = 0;
    int cx = 0, cy = 0;
    unsigned style = 0;        // WS_CHILD makes a child dialog (a page); WS_CAPTION a framed
                               // window (skinned dialogs have no frame)
    const char* caption = "";
    std::vector<ControlTemplate> controls;
    unsigned exStyle = 0;      // WS_EX_TOOLWINDOW makes a top-level window a tool window
};

// Makes `tpl` findable by its id; the object must live as long as the program.
void RegisterDialogTemplate(const DialogTemplate* tpl);
const DialogTemplate* FindDialogTemplate(int id);

} // namespace platform
