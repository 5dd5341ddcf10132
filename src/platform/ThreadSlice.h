#pragma once
// Time slices for the threads that turn live video into pictures.
//
// On a busy machine a thread woken by a frame may wait behind threads that
// use whole time slices before it gets a CPU, and the live view shows that as
// late or uneven pictures. The fair scheduler (Linux 6.6 and later) lets any
// thread ask for a shorter slice: a thread that wakes for a short piece of
// work then gets an earlier deadline and runs before such threads, while its
// share of the CPU stays what it was. Older kernels refuse the request, which
// changes nothing.
#include <chrono>

namespace platform {

// Who asks; each kind of thread can be left in or out (the display bench
// measures them one by one).
enum class SliceRole : unsigned {
    Ui = 1,      // the thread that paints the live view
    Receive = 2, // a connection's receive thread
    Decoder = 4, // a channel's decoder thread
};
constexpr unsigned kAllSliceRoles = 7;
// The painting and receive threads wake for short pieces of work. Decoder
// threads are left out: sixteen of them with short slices fell behind on
// busy pictures (queues of up to a second) while costing more CPU.
constexpr unsigned kDefaultSliceRoles = unsigned(SliceRole::Ui) | unsigned(SliceRole::Receive);

// The slice each role asks for: about one piece of its work.
std::chrono::microseconds SliceFor(SliceRole role);

// The roles that ask (kDefaultSliceRoles unless changed). Read when a thread asks.
void SetShortSliceRoles(unsigned roles);
unsigned ShortSliceRoles();

// Asks for the role's slice for the calling thread, or for the default slice
// when the role is left out. False when the kernel refused.
bool AskThreadSlice(SliceRole role);

// The calling thread's slice: `slice` (clamped by the kernel to 0.1-100 ms),
// or the kernel's default for zero. False when the kernel refused.
bool SetCurrentThreadSlice(std::chrono::microseconds slice);
// The calling thread's slice as the kernel holds it, zero when unknown.
std::chrono::microseconds CurrentThreadSlice();

} // namespace platform
