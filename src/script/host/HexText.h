#pragma once
// Bytes as hexadecimal text, two digits per byte, as scripts hand them to
// the block classes.
#include <string>
#include <string_view>

// Either case; raises "HexToBin: length of string must be a multiple of 2"
// and "HexToBin: invalid hexadecimal character".
std::string HexToBin(std::string_view text);
// Upper-case digits.
std::string BinToHex(std::string_view bytes);
