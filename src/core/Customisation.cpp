/*
 * Reads the customisation file from the current folder, or else from the system folder, and splits
 * its bytes into at most five lines. Each non-empty line then overrides one default in a
 * Customisation. LoadCustomisation runs ReadWholeFile, then SplitCustomisationLines, then
 * ApplyCustomisation. The third line's text is never used: having any text picks a date format
 * from the locale answer, which DateFormatForLanguageId gives by language id.
 */
#include "core/Customisation.h"

#include <cstdio>

std::vector<std::string> SplitCustomisationLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::string line;
    bool any = false; // the current line has begun (a byte other than LF was seen)
    for (char ch : bytes) {
        // Stops once five lines are complete, so the bytes after the fifth carriage return are
        // ignored.
        if (lines.size() == 5)
            break;
        // Skipping line feeds means CRLF ends a line once, and a lone LF never ends a line.
        if (ch == '\n')
            continue;
        if (ch == '\r') {
            lines.push_back(line);
            line.clear();
            any = false;
            continue;
        }
        any = true;
        // Characters past the limit are dropped, but the loop keeps scanning for the carriage
        // return that ends the line.
        if (line.size() < kCustomisationLineMax)
            line.push_back(ch);
    }
    // Trailing text without a carriage return becomes the last line, while a final carriage return
    // adds nothing: "A\rB" gives {"A","B"} and "A\r" gives {"A"}.
    if (lines.size() < 5 && any)
        lines.push_back(line);
    return lines;
}

const char* DateFormatTextForLocale(int localeFormat)
{
    switch (localeFormat) {
    case 0: return "YYYY-MM-DD";
    case 1: return "MM-DD-YYYY";
    default: return "DD-MM-YYYY";
    }
}

void ApplyCustomisation(Customisation& c, const std::vector<std::string>& lines, int localeFormat)
{
    auto line = [&](size_t i) -> const std::string& {
        // Static so the returned reference stays valid when fewer than five lines exist.
        static const std::string empty;
        return i < lines.size() ? lines[i] : empty;
    };
    if (!line(0).empty())
        c.title = line(0);
    if (!line(1).empty())
        c.folderName = line(1);
    if (!line(2).empty())
        c.dateFormat = DateFormatTextForLocale(localeFormat);
    if (!line(3).empty())
        c.drawMode = line(3);
    // Needs an exact match; any other text leaves passSave as it was.
    if (line(4) == "pass_save=no")
        c.passSave = false;
}

static bool ReadWholeFile(const std::string& path, std::string& out)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    out.clear();
    char buf[4096];
    size_t n;
    // The file is tiny; five lines of 259 characters plus whatever trails them.
    // Bound the read so a huge foreign file cannot eat memory.
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && out.size() < (1u << 20))
        out.append(buf, n);
    std::fclose(f);
    return true;
}

bool LoadCustomisation(Customisation& c, const std::string& currentFolder,
                       const std::string& systemFolder, int localeFormat)
{
    std::string bytes;
    const std::string name = "MavrinD1.bin";
    auto join = [](const std::string& dir, const std::string& file) {
        if (dir.empty())
            return file;
        // Adds a separator only when the folder lacks a trailing slash.
        return dir.back() == '/' ? dir + file : dir + "/" + file;
    };
    // The current folder wins; the system folder is tried only when the first read fails.
    if (!ReadWholeFile(join(currentFolder, name), bytes)
        && !ReadWholeFile(join(systemFolder, name), bytes))
        return false;
    ApplyCustomisation(c, SplitCustomisationLines(bytes), localeFormat);
    return true;
}

int DateFormatForLanguageId(unsigned langId)
{
    switch (langId) {
    case 1028: case 1038: case 1041: case 1042: case 1045: case 2052: case 3084: case 7177:
        return 0;
    case 1033: case 6154: case 9225: case 12297: case 13321:
        return 1;
    default:
        return 2;
    }
}
