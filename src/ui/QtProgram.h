#pragma once
#include <string>
#include <vector>

// The whole program with windows: QApplication, the Qt loop and shell.
int RunQtProgram(char* argv0, const std::vector<std::string>& args, const std::string& executablePath);
