// Test main: Qt needs a platform before the first QApplication; tests run
// offscreen so they need no display, and at a fixed pixel scale.
#include <QApplication>
#include <gtest/gtest.h>
#include <cstdlib>

#if defined(__SANITIZE_THREAD__) && defined(KELM_TSAN_SUPPRESSIONS)
// The thread sanitizer's options, read before main, with the named exceptions
// of tests/tsan.supp, where Qt and the system libraries are named one by one
// (called_from_lib) so that what they do themselves is left out. Leaving out
// every library not built with the sanitizer instead
// (ignore_noninstrumented_modules=1) also leaves out, with this runtime, the
// libc calls of our own code (memcpy, memset, strnlen): a race one side of
// which is such a call would go unseen. TSAN_OPTIONS in the environment still
// adds to or overrides these.
extern "C" const char* __tsan_default_options()
{
    return "suppressions=" KELM_TSAN_SUPPRESSIONS
           ":ignore_noninstrumented_modules=0:second_deadlock_stack=1:history_size=4";
}
#endif

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    setenv("QT_SCALE_FACTOR", "1", 1);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
