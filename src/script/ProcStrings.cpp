// Built-in procedures on byte strings.
#include "script/SLBuiltins.h"
#include "script/ScriptErrors.h"

using namespace slops;

namespace {

void Length(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  // The length is a count of bytes, not of characters.
  ReplaceInt(c, 1, static_cast<int64_t>(Str(c, s, 0).size()));
}

void GetSubStr(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  const std::string& text = Str(c, s, 2);
  // Operands from the bottom: string, start, count, with count on top.
  const int64_t start = Int(c, s, 1), count = Int(c, s, 0);
  if (start < 0 || count < 0) Fail(s, "negative start or count (" + std::to_string(start) + ", " + std::to_string(count) + ")");
  std::string part;
  // A start at or past the end gives an empty string, and substr clips the count to what remains:
  // "hello" 3 10 gives "lo", "hello" 7 2 gives "".
  if (static_cast<uint64_t>(start) < text.size()) part = text.substr(static_cast<size_t>(start), static_cast<size_t>(count));
  Replace(c, 3, new TSLString(false, std::move(part)));
}

void PutSubStr(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  // The target must be a TSLString object, because its text is changed in place.
  auto& target = Arg<TSLString>(c, s, 2, "TSLString");
  const int64_t start = Int(c, s, 1);
  const std::string source = Str(c, s, 0);
  std::string text = target.GetText();
  // A start equal to the length is allowed and appends the source.
  if (start < 0 || static_cast<uint64_t>(start) > text.size())
    Fail(s, "start " + std::to_string(start) + " outside 0.." + std::to_string(text.size()));
  // A source running past the end extends the target.
  const size_t at = static_cast<size_t>(start);
  // With "abc", start 2 and "xyz", text grows to 5 bytes and then reads "abxyz".
  if (at + source.size() > text.size()) text.resize(at + source.size());
  text.replace(at, source.size(), source);
  target.SetText(std::move(text));
  // Start and source are dropped; the changed target stays on the stack.
  Drop(c, 2);
}

void Search(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  // Both strings are copied because the operands are dropped before any result is pushed.
  const std::string text = Str(c, s, 1);
  const std::string seek = Str(c, s, 0);
  const size_t at = text.find(seek);
  Drop(c, 2);
  if (at == std::string::npos) {
    PushBool(c, false);
    return;
  }
  // Pushed from the bottom: the part before the match, the match, the part after it, then true;
  // "a=b" "=" gives "a" "=" "b" true. An empty seek matches at 0.
  PushStr(c, text.substr(0, at));
  PushStr(c, seek);
  PushStr(c, text.substr(at + seek.size()));
  PushBool(c, true);
}

void Uppercase(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  Replace(c, 1, new TSLString(false, AsciiUpper(Str(c, s, 0))));
}

void PadWith(TSLContextImplementation& c, const TSLBuiltinProcedure& s, bool left) {
  std::string text = Str(c, s, 2);
  const int64_t length = Int(c, s, 1);
  const std::string& fill = Str(c, s, 0);
  if (fill.empty()) Fail(s, "fill string is empty");
  // The cap is 2^24, that is 16777216 bytes.
  if (length > (int64_t{1} << 24)) Fail(s, "length " + std::to_string(length) + " too large");
  if (length > static_cast<int64_t>(text.size())) {
    // Only the first byte of the fill is used, and a length not above the current size, negative
    // included, leaves the text unchanged: "7" 3 "0" gives "007" with pad and "700" with padr.
    const std::string padding(static_cast<size_t>(length) - text.size(), fill[0]);
    text = left ? padding + text : text + padding;
  }
  Replace(c, 3, new TSLString(false, std::move(text)));
}
void Pad(TSLContextImplementation& c, const TSLBuiltinProcedure& s) { PadWith(c, s, true); }
void PadR(TSLContextImplementation& c, const TSLBuiltinProcedure& s) { PadWith(c, s, false); }

void Chr(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  const int64_t code = Int(c, s, 0);
  // The range matches what ord returns, so chr and ord reverse each other.
  if (code < 0 || code > 255) Fail(s, "character code " + std::to_string(code) + " outside 0..255");
  Replace(c, 1, new TSLString(false, std::string(1, static_cast<char>(code))));
}

void Ord(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  const std::string& text = Str(c, s, 0);
  if (text.size() != 1) throw ESLScriptError("operand must be of type char (string with length 1)");
  // The cast to unsigned char makes bytes above 127 come out as 128..255 instead of negative
  // numbers.
  ReplaceInt(c, 1, static_cast<unsigned char>(text[0]));
}

}  // namespace

void slbuiltins::RegisterStrings(TSLDictionary& system) {
  Define(system, "length", Length);
  Define(system, "getsubstr", GetSubStr);
  Define(system, "putsubstr", PutSubStr);
  Define(system, "search", Search);
  Define(system, "uppercase", Uppercase);
  Define(system, "pad", Pad);
  Define(system, "padr", PadR);
  Define(system, "chr", Chr);
  Define(system, "ord", Ord);
}
