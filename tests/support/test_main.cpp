// Test main: Qt needs a platform before the first QApplication; tests run
// offscreen so they need no display, and at a fixed pixel scale.
#include <QApplication>
#include <gtest/gtest.h>
#include <cstdlib>

#if defined(__SANITIZE_THREAD__) && defined(KELM_TSAN_SUPPRESSIONS)
// The thread sanitizer's options, read before main: Qt's and the system's own
// accesses left out (they are not built with it) and the named exceptions.
// TSAN_OPTIONS in the environment still adds to or overrides them.
extern "C" const char* __tsan_default_options()
{
    return "suppressions=" KELM_TSAN_SUPPRESSIONS
           ":ignore_noninstrumented_modules=1:second_deadlock_stack=1:history_size=4";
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
