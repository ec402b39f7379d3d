#pragma once
// Where the running program lives. The program directory is that of the
// executable itself, never the current directory, so a copy of the binary in
// another folder uses the data beside that copy.
#include <string>

namespace platform {

std::string ExecutablePath();  // absolute; throws std::system_error if unreadable
std::string ProgramDirOf(const std::string& executablePath);  // with a trailing "/"
std::string CurrentDir();      // without a trailing "/"

}  // namespace platform
