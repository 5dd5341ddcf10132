#pragma once
// What the three PTZ windows (panel, keypad, dome menu) need of the main
// window, and the messages they send it.
//
// The windows never keep the connection: it may end and be deleted while they
// still stand (their WM_CLOSE is then on its way). They ask the owner for the
// current one each time they need it. Everything here runs on the UI thread.
#include "platform/Message.h"

class CNetClient;
class NetSocket;
namespace platform { class Window; }

// Sent by the panel: w 0 press, 1 release; l the direction (PtzDirection).
constexpr unsigned WM_PTZ_DIRECTION = 0x5239;

enum PtzDirection : int {
    PTZ_DIR_UP = 0,
    PTZ_DIR_DOWN = 1,
    PTZ_DIR_LEFT = 2,
    PTZ_DIR_RIGHT = 3,
    PTZ_DIR_PRESET = 4, // the centre (preset) button
};

// The panel's modes; the connection keeps the same numbers.
enum PtzPanelMode : int { PTZ_MODE_PAN = 0, PTZ_MODE_ZOOM = 1 };

// The PTZ_MOVE_REQ command bytes the windows send themselves.
enum PtzMenuCommand : unsigned char {
    PTZ_CMD_DOME_MENU_ACCESS = 13, // keypad Dome (open) and the dome menu's X (close: 16)
    PTZ_CMD_MENU_ENTER = 14,
    PTZ_CMD_MENU_ESC = 15,
    PTZ_CMD_DOME_MENU_CLOSE = 16,
};

class PtzOwner {
public:
    virtual ~PtzOwner() = default;
    // The main window: receives WM_PTZ_DIRECTION, WM_PTZ_KEYPAD and the Pan and
    // Zoom commands (WM_COMMAND).
    virtual platform::Window* PtzOwnerWindow() = 0;
    // The current connection, or null.
    virtual CNetClient* PtzConnection() = 0;
};

// Sends PTZ_MOVE_REQ with `command` and zero in bytes 1 to 3 on the
// connection's socket (through its send lock). False without a socket or when
// the message could not go out.
bool SendPtzMenuCommand(NetSocket* socket, unsigned char command);

// A PTZ window that goes empties its slot in the current connection, when the
// slot still holds it.
void ReleasePtzSlot(PtzOwner* owner, int slot, const platform::MessageTarget* window);
