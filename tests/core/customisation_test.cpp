/*
 * Checks how a customisation file is read. SplitCustomisationLines cuts raw bytes into lines,
 * ApplyCustomisation lays those lines over a default Customisation, and LoadCustomisation looks
 * for the file in the current folder before the system folder. The split cases show that only
 * carriage returns end a line, line feeds are dropped wherever they sit, and at most five lines of
 * at most 259 characters come back. The apply cases show that an empty line keeps its default.
 */
#include "core/Customisation.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <fstream>

namespace {

// One split case: a name used as the suffix of the generated test, the raw file bytes, and the
// lines expected back.
struct SplitCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

class CustomisationSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CustomisationSplit, SplitsAtCarriageReturnsAndSkipsLineFeeds)
{
    EXPECT_EQ(SplitCustomisationLines(GetParam().bytes), GetParam().lines);
}

// Each value runs the split test once, and the lambda at the end names each run after its case's
// name field instead of its index. MoreThanFive shows lines past the fifth are dropped, and
// LongLineCut shows a 300-character line coming back as its first 259.
INSTANTIATE_TEST_SUITE_P(Files, CustomisationSplit, ::testing::Values(
    SplitCase{"Empty", "", {}},
    SplitCase{"CrLf", "Title\r\nSave\r\n\r\nRGB\r\npass_save=no\r\n", {"Title", "Save", "", "RGB", "pass_save=no"}},
    SplitCase{"CrOnly", "A\rB\rC", {"A", "B", "C"}},
    // Line feeds alone never end a line: the whole file is the title.
    SplitCase{"LfOnly", "A\nB\nC\n", {"ABC"}},
    SplitCase{"LfInsideLine", "Ti\ntle\r", {"Title"}},
    SplitCase{"MoreThanFive", "1\r2\r3\r4\r5\r6\r7", {"1", "2", "3", "4", "5"}},
    SplitCase{"LongLineCut", std::string(300, 'x') + "\rB", {std::string(259, 'x'), "B"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Customisation, AppliesLinesOverDefaultsAndEmptyLinesKeepThem)
{
    Customisation c;
    // The second line is empty, so folderName keeps its default H264. The third line holds text,
    // so the date format comes from the last argument, and 1 here gives MM-DD-YYYY.
    ApplyCustomisation(c, {"My DVR", "", "x", "RGB", "pass_save=no"}, 1);
    EXPECT_EQ(c.title, "My DVR");
    EXPECT_EQ(c.folderName, "H264");
    EXPECT_EQ(c.dateFormat, "MM-DD-YYYY");
    EXPECT_EQ(c.drawMode, "RGB");
    EXPECT_FALSE(c.passSave);
}

TEST(Customisation, PassSaveNeedsTheExactText)
{
    // Only the exact lowercase text with no trailing space turns passSave off. A different case, a
    // trailing space, another value or an empty line all leave it at its default of true.
    for (const char* text : {"PASS_SAVE=NO", "pass_save=no ", "pass_save=yes", ""}) {
        Customisation c;
        ApplyCustomisation(c, {"", "", "", "", text}, 0);
        EXPECT_TRUE(c.passSave) << text;
    }
}

TEST(Customisation, DateFormatFollowsTheLanguageOnlyWhenLineThreeHasText)
{
    // Language ids paired with the format expected from them: 1033 puts the month first, 1041 and
    // 1042 the year, and 1031 the day.
    struct { unsigned lang; const char* format; } cases[] = {
        {1033, "MM-DD-YYYY"}, {1042, "YYYY-MM-DD"}, {1041, "YYYY-MM-DD"}, {1031, "DD-MM-YYYY"}};
    for (auto& k : cases) {
        Customisation c;
        ApplyCustomisation(c, {"", "", "anything"}, DateFormatForLanguageId(k.lang));
        EXPECT_EQ(c.dateFormat, k.format) << k.lang;
        // The same language with an empty third line keeps the default YYYY-MM-DD.
        Customisation d;
        ApplyCustomisation(d, {"", "", ""}, DateFormatForLanguageId(k.lang));
        EXPECT_EQ(d.dateFormat, "YYYY-MM-DD");
    }
}

TEST(Customisation, LoadsFromCurrentFolderThenSystemFolder)
{
    // Two empty temporary folders play the current and system folders, and both are deleted when
    // the test ends.
    QTemporaryDir cur, sys;
    auto write = [](const QString& dir, const std::string& text) {
        std::ofstream(dir.toStdString() + "/MavrinD1.bin", std::ios::binary) << text;
    };
    Customisation none;
    // With no file in either folder the load returns false and the defaults stay: title H264 and
    // passSave true.
    EXPECT_FALSE(LoadCustomisation(none, cur.path().toStdString(), sys.path().toStdString(), 0));
    EXPECT_EQ(none.title, "H264");
    EXPECT_TRUE(none.passSave);

    write(sys.path(), "System\r");
    Customisation fromSys;
    EXPECT_TRUE(LoadCustomisation(fromSys, cur.path().toStdString(), sys.path().toStdString(), 0));
    EXPECT_EQ(fromSys.title, "System");

    // Once both folders hold a file, the one in the current folder wins.
    write(cur.path(), "Current\r");
    Customisation fromCur;
    EXPECT_TRUE(LoadCustomisation(fromCur, cur.path().toStdString(), sys.path().toStdString(), 0));
    EXPECT_EQ(fromCur.title, "Current");
}

} // namespace
