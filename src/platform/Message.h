#pragma once
// Message numbers and parameter types shared by every window and worker.
// Windows (platform::Window) implement MessageTarget; workers that report to a
// window hold a MessageTarget* so they can be tested against a fake.
#include <cstdint>

namespace platform {

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using COLORREF = std::uint32_t; // 0x00BBGGRR

constexpr unsigned WM_CLOSE = 0x0010;  // asks a window to go (a modeless window destroys itself;
                                       // a dialog that does not handle it ends as by Cancel)
constexpr unsigned WM_NOTIFY = 0x004E; // notices of controls (list, tooltip) to their parent
constexpr unsigned WM_USER = 0x0400;
constexpr unsigned WM_APP = 0x8000;

constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b)
{
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}
constexpr unsigned GetRValue(COLORREF c) { return c & 0xFF; }
constexpr unsigned GetGValue(COLORREF c) { return (c >> 8) & 0xFF; }
constexpr unsigned GetBValue(COLORREF c) { return (c >> 16) & 0xFF; }

constexpr std::uint16_t LOWORD(std::uintptr_t v) { return static_cast<std::uint16_t>(v & 0xFFFF); }
constexpr std::uint16_t HIWORD(std::uintptr_t v) { return static_cast<std::uint16_t>((v >> 16) & 0xFFFF); }
constexpr std::uint32_t MAKELONG(std::uint16_t lo, std::uint16_t hi) { return lo | (std::uint32_t(hi) << 16); }

class MessageTarget {
public:
    virtual ~MessageTarget() = default;
    // Any thread: queued, handled later on the UI thread.
    virtual void PostMessage(unsigned msg, WPARAM w = 0, LPARAM l = 0) = 0;
    // UI thread: handled before it returns. From a worker it blocks until the
    // UI thread has handled it, so never call it holding a lock the UI thread takes.
    virtual LRESULT SendMessage(unsigned msg, WPARAM w = 0, LPARAM l = 0) = 0;
};

} // namespace platform
