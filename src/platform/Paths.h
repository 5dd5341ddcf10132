#pragma once
// Where the program's Windows-style paths land on Linux:
//   "C:\" + name        -> the home directory + "/" + name
//   the system folder   -> /etc
//   backslashes         -> '/'
#include <QString>

namespace platform {

QString MapPath(const QString& windowsPath);
// The folder where the system keeps the program's customisation file.
QString SystemFolder();
// The folder of the running program (where KelmRes.rcc and the bitmaps lie).
QString ProgramFolder();
// The home directory the "C:\" mapping uses; tests may point it elsewhere
// (an empty value restores the real one).
void SetHomeForTests(const QString& home);

} // namespace platform
