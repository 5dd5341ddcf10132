#pragma once
// What the operator is told when the settings could not be saved (the local
// setup's OK, the connect dialog's last server): the lines of the message
// dialog. Pure logic; the window that asked for the save shows them.
#include <functional>
#include <string>
#include <vector>

// The lines when the settings could not be saved to the settings file `file`
// for the system's error number `sysError`: what was changed holds until the
// program ends. `load` gives a text of the resource library by its id.
std::vector<std::string> SettingsSaveFailureLines(const std::string& file, int sysError,
                                                  const std::function<std::string(unsigned id)>& load);
