#include <gtest/gtest.h>
#include <QGuiApplication>

// The test main must have put Qt on the offscreen platform.
TEST(TestHarness, RunsOffscreen)
{
    EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
}
