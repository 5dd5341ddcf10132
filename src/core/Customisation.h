#pragma once
// The customisation file MavrinD1.bin: up to five plain-text lines that set
// the window title, the default save folder, the default date format, the
// default drawing mode and whether the connect dialog keeps the user name.
#include <string>
#include <vector>

struct Customisation {
    std::string title = "H264";          // line 1
    std::string folderName = "H264";     // line 2: default save location is C:\ + this
    std::string dateFormat = "YYYY-MM-DD"; // line 3 (any text): follow the user's language
    std::string drawMode = "YUV";        // line 4: "RGB" selects the RGB drawing mode
    bool passSave = true;                // line 5: exactly "pass_save=no" clears it
};

// A line keeps at most this many characters; the rest up to the line end is dropped.
constexpr size_t kCustomisationLineMax = 259;

// Splits the file's bytes into at most five lines: a line ends at a carriage
// return or at the end of the data, line feeds are skipped wherever they stand.
std::vector<std::string> SplitCustomisationLines(const std::string& bytes);

// The date format text for a GetDateFormatByLocale answer (0, 1, other).
const char* DateFormatTextForLocale(int localeFormat);

// Applies the lines to the defaults in `c`; an empty line keeps its default.
// `localeFormat` is GetDateFormatByLocale's answer, used only when line 3 has text.
void ApplyCustomisation(Customisation& c, const std::vector<std::string>& lines, int localeFormat);

// Reads "MavrinD1.bin" from `currentFolder`, else from `systemFolder`, into `c`.
// Returns false (and leaves the defaults) when neither file can be read.
bool LoadCustomisation(Customisation& c, const std::string& currentFolder,
                       const std::string& systemFolder, int localeFormat);

// GetDateFormatByLocale's rule by Windows-style language id: 0 year-month-day,
// 1 month-day-year, 2 day-month-year.
int DateFormatForLanguageId(unsigned langId);
