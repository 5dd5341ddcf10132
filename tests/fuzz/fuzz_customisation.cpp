// The customisation file MavrinD1.bin: the bytes are the file. Its lines set the
// window title and the defaults of the local settings, whose save location is
// built from line 2.
#include "FuzzTarget.h"

#include "core/Customisation.h"
#include "core/LocalSettings.h"
#include "platform/SettingsStore.h"

namespace {

bool IsOneLine(const std::string& text)
{
    return text.size() <= kCustomisationLineMax && text.find('\r') == std::string::npos
           && text.find('\n') == std::string::npos;
}

} // namespace

KELM_FUZZ_TARGET(customisation)
{
    const std::filesystem::path dir = fuzz::ScratchDir("customisation");
    if (!fuzz::WriteFile(dir / "MavrinD1.bin", data, size))
        return;
    const int localeFormat = size > 0 ? data[0] % 3 : 0;

    Customisation c;
    FUZZ_CHECK(LoadCustomisation(c, dir.string(), "/nonexistent", localeFormat));
    FUZZ_CHECK(IsOneLine(c.title));
    FUZZ_CHECK(IsOneLine(c.folderName));
    FUZZ_CHECK(IsOneLine(c.drawMode));
    const std::vector<std::string> lines =
        SplitCustomisationLines(size > 0 ? std::string(reinterpret_cast<const char*>(data), size) : std::string());
    FUZZ_CHECK(lines.size() <= 5);
    for (const std::string& line : lines)
        FUZZ_CHECK(IsOneLine(line));

    // The defaults it gives the local settings: the save location stays a text
    // that fits the settings' 260-byte copies. The store is one for the whole
    // run: loading only creates its keys, never a value, so every input finds
    // it the same (all keys, no values) and every setting takes its default.
    static const std::filesystem::path storePath = dir / "settings.reg";
    static platform::SettingsStore settings(QString::fromStdString(storePath.string()));
    LocalSettingsDefaults defaults = DefaultsFromCustomisation(c);
    defaults.homeDir = dir.string();
    LocalSettings s;
    LoadLocalSettings(settings, defaults, s);
    FUZZ_CHECK(s.Location.size() <= kSettingTextMax);
    FUZZ_CHECK(s.Location.find('\0') == std::string::npos);
    FUZZ_CHECK(s.DrawMode == DrawModeFromText(c.drawMode));
    FUZZ_CHECK(s.DateFormat == DateFormatFromText(c.dateFormat));
}
