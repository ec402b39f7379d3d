#pragma once
// The serial test window's input rule: the text upper-cased, every run of
// hexadecimal digits one byte from its last two digits, anything else a
// separator; at most 255 bytes. "a5 1 0203" gives A5 01 03.
#include <string>
#include <string_view>

std::string CommTestBytes(std::string_view input);
