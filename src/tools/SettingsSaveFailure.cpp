#include "tools/SettingsSaveFailure.h"

#include <cerrno>
#include <cstring>

namespace {

enum : unsigned {
    kTextSettingsTo = 40060,
    kTextSettingsHold = 40061, // %1 the reason
};

} // namespace

std::vector<std::string> SettingsSaveFailureLines(const std::string& file, int sysError,
                                                  const std::function<std::string(unsigned id)>& load)
{
    // One sentence over three lines, as the other failures of a file are
    // told: what, where, and why with what it means for the change.
    std::string hold = load(kTextSettingsHold);
    const std::string reason = std::strerror(sysError != 0 ? sysError : EIO);
    if (const std::size_t at = hold.find("%1"); at != std::string::npos)
        hold.replace(at, 2, reason);
    return {load(kTextSettingsTo), file + ":", hold};
}
