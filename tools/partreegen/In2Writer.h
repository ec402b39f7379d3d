#pragma once
// A module's description as the program reads it: one line of object text,
// a dictionary with "ApplicationFlags", "Units", "VisibilityFlags",
// "ParameterArray", "MessageSources" and "DriveInfo". Each parameter is a
// record whose type dictionary, named after its type, is written in full by
// the first record of the type and referred to by name afterwards.
#include <string>

#include "SourceModel.h"

namespace partreegen {

std::string ModuleDescriptionText(const Module& module, int sub);

// Object text tokens, each followed by one blank as the program writes them.
std::string ObjectString(const std::string& text);
std::string ObjectReal(double value);

}  // namespace partreegen
