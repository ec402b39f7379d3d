/*
 * Reads drive.pt and the module files it names into DriveSource and Module. Each text passes
 * through SplitLines, which checks for ASCII, removes CR and blanks comment lines while keeping
 * them so line numbers hold. In module files RepeatExpander then unrolls repeat blocks, scaled by
 * the reader's scale. Tokenize splits each line into its indent and words, and ModuleParser
 * dispatches on the first word. ReadDriveText handles drive.pt's own directives directly, with no
 * repeat expansion, and reads each module file as it meets a modules line. Every refusal is a
 * SourceError naming the file and the source line; expanded lines keep their template's line.
 */
#include "SourceReader.h"

#include <cctype>
#include <climits>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace partreegen {

namespace {

struct RawLine {
  // Keeps the Where of its source line; copies made by repeat keep it too.
  std::string text;  // comment removed
  Where where;
};

struct Words {
  // The indent counts leading blanks; quote marks are already removed from the words.
  int indent = 0;
  std::vector<std::string> words;
};

// `from` is what a read failure blames: the drive line naming the file, or the file itself.
std::string ReadFile(const std::string& path, const Where& from) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SourceError(from, "cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Comments are whole lines: "#" is also the OR of flag equations and part
// of message placeholders.
std::string StripComment(const std::string& line) {
  const size_t first = line.find_first_not_of(" \t");
  return first != std::string::npos && line[first] == '#' ? std::string() : line;
}

// Counts every line, blank and comment lines included, so numbers match the file. getline splits
// on LF and the trailing CR is dropped, so CRLF files read the same; a last line without a newline
// is still read.
std::vector<RawLine> SplitLines(const std::string& text, const std::string& name) {
  std::vector<RawLine> lines;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Tab is the only control character allowed; DEL and every byte above it are refused.
    for (char c : line)
      if (static_cast<unsigned char>(c) > 126 || (c < 32 && c != '\t'))
        throw SourceError({name, number}, "only printable ASCII is allowed");
    lines.push_back({StripComment(line), {name, number}});
  }
  return lines;
}

// Only leading blanks count as indent, and a tab as the first non-blank is refused; after that,
// blanks and tabs separate words. Quotes may join text: a"b c"d gives the one word "ab cd", and ""
// gives an empty word because the quote marks a word as started. A quote cannot appear inside
// quoted text.
Words Tokenize(const RawLine& line) {
  Words out;
  const std::string& s = line.text;
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  if (i < s.size() && s[i] == '\t') throw SourceError(line.where, "indent with blanks, not tabs");
  out.indent = static_cast<int>(i);
  std::string word;
  bool inWord = false, quoted = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else {
        word += c;
      }
    } else if (c == '"') {
      quoted = inWord = true;
    } else if (c == ' ' || c == '\t') {
      if (inWord) out.words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (quoted) throw SourceError(line.where, "unterminated quoted text");
  if (inWord) out.words.push_back(word);
  return out;
}

// Callers skip such lines before reading words[0], which every other line has.
bool IsBlank(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }

// Replaces every "{VAR}": with i=7, "P{i}" becomes "P7". The search resumes where the digits were
// inserted, and digits cannot form the token again.
std::string Substitute(std::string text, const std::string& var, int64_t value) {
  const std::string token = "{" + var + "}";
  for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at))
    text.replace(at, token.size(), std::to_string(value));
  return text;
}

// Expands `repeat` ... `end` (nested) into plain lines.
class RepeatExpander {
 public:
  // Holds a reference, so the lines must outlive Expand; ReadModuleText uses both within one
  // expression.
  RepeatExpander(const std::vector<RawLine>& lines, int scale) : lines_(lines), scale_(scale) {}

  // At top level an 'end' is refused, and the body runs to the last line.
  std::vector<RawLine> Expand() {
    std::vector<RawLine> out;
    size_t at = 0;
    ExpandBody(at, out, false);
    return out;
  }

 private:
  // Copies lines from `at` up to the matching `end` (when `inside`).
  void ExpandBody(size_t& at, std::vector<RawLine>& out, bool inside) {
    while (at < lines_.size()) {
      const RawLine& line = lines_[at];
      const Words w = Tokenize(line);
      // 'end' is recognized as the first word at any indent; `at` is left after it.
      if (!w.words.empty() && w.words[0] == "end") {
        if (!inside) throw SourceError(line.where, "'end' without 'repeat'");
        if (w.words.size() != 1) throw SourceError(line.where, "'end' takes nothing after it");
        ++at;
        return;
      }
      if (!w.words.empty() && w.words[0] == "repeat") {
        // ExpandRepeat has already moved `at` past the matching 'end', so the loop continues from
        // there.
        ExpandRepeat(at, w, out);
        continue;
      }
      out.push_back(line);
      ++at;
    }
    // A missing 'end' is blamed on the file's last line.
    if (inside) throw SourceError(lines_.back().where, "'repeat' without 'end'");
  }

  // "repeat i=1..3" with scale 2 makes count 6, so i runs 1..6, past LAST; noscale keeps 1..3. The
  // body is expanded once, with inner repeats already unrolled, then copied count times with {VAR}
  // replaced, so outer values reach the lines of inner repeats as well.
  void ExpandRepeat(size_t& at, const Words& w, std::vector<RawLine>& out) {
    const Where where = lines_[at].where;
    const bool noscale = w.words.size() == 3 && w.words[2] == "noscale";
    if (w.words.size() != 2 && !noscale) throw SourceError(where, "expected: repeat VAR=FIRST..LAST [noscale]");
    const std::string& range = w.words[1];
    const size_t eq = range.find('='), dots = range.find("..");
    if (eq == std::string::npos || eq == 0 || dots == std::string::npos || dots < eq)
      throw SourceError(where, "expected: repeat VAR=FIRST..LAST [noscale]");
    const std::string var = range.substr(0, eq);
    // Bounds go through ParseInteger, so signed and hex bounds work, e.g. "k=-2..0x2".
    const auto first = ParseInteger(range.substr(eq + 1, dots - eq - 1));
    const auto last = ParseInteger(range.substr(dots + 2));
    // A one-value range such as 4..4 is allowed; LAST below FIRST is refused.
    if (!first || !last || *last < *first) throw SourceError(where, "bad repeat range '" + range + "'");
    const int64_t count = (*last - *first + 1) * (noscale ? 1 : scale_);
    ++at;
    std::vector<RawLine> body;
    ExpandBody(at, body, true);
    for (int64_t i = 0; i < count; ++i) {
      for (const RawLine& line : body) out.push_back({Substitute(line.text, var, *first + i), line.where});
    }
  }

  const std::vector<RawLine>& lines_;
  int scale_;
};

// Splits at the first '=', so a value may contain '=' or be empty ("a=" gives ""). An empty key is
// refused.
std::optional<std::pair<std::string, std::string>> SplitKey(const std::string& word) {
  const size_t eq = word.find('=');
  if (eq == std::string::npos || eq == 0) return std::nullopt;
  return std::make_pair(word.substr(0, eq), word.substr(eq + 1));
}

// key=value words from `from` on; each key once.
std::map<std::string, std::string> KeyValues(const Words& w, size_t from, const Where& where) {
  // A repeated key is refused rather than overwritten; the map does not keep the written order.
  std::map<std::string, std::string> out;
  for (size_t i = from; i < w.words.size(); ++i) {
    auto kv = SplitKey(w.words[i]);
    if (!kv) throw SourceError(where, "expected key=value, got '" + w.words[i] + "'");
    if (!out.emplace(kv->first, kv->second).second) throw SourceError(where, "key '" + kv->first + "' given twice");
  }
  return out;
}

// `what` names the field in the message, e.g. "version: bad number 'x'".
int64_t Integer(const std::string& text, const std::string& what, const Where& where) {
  auto v = ParseInteger(text);
  if (!v) throw SourceError(where, what + ": bad number '" + text + "'");
  return *v;
}

double Real(const std::string& text, const std::string& what, const Where& where) {
  auto v = ParseReal(text);
  if (!v) throw SourceError(where, what + ": bad number '" + text + "'");
  return *v;
}

// Removes the key it returns, so after all Take calls NoneLeft sees only keys the directive does
// not know. A missing optional key gives an empty string, which callers treat as absent.
std::string Take(std::map<std::string, std::string>& kv, const std::string& key, const Where& where,
                 bool required = true) {
  auto it = kv.find(key);
  if (it == kv.end()) {
    if (required) throw SourceError(where, "missing " + key + "=");
    return {};
  }
  std::string value = it->second;
  kv.erase(it);
  return value;
}

void NoneLeft(const std::map<std::string, std::string>& kv, const Where& where, const std::string& line) {
  // kv is sorted, so with several unknown keys the alphabetically first is reported.
  if (!kv.empty()) throw SourceError(where, "unknown key '" + kv.begin()->first + "' in " + line);
}

// A letter or '_', then letters, digits and '_': "_x1" passes, "1x" does not.
bool IsName(const std::string& s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

// Fills one Module line by line. seenModule_ makes the 'module' line come first and only once.
// Finish refuses a file that never had one.
class ModuleParser {
 public:
  explicit ModuleParser(Module& m) : m_(m) {}

  void Line(const Words& w, const Where& where) {
    const std::string& key = w.words[0];
    // Parameter lines are checked first because only they may be indented.
    if (FindParamType(key) != nullptr) return Parameter(w, where);
    if (w.indent != 0) {
      // A capitalized word is reported as an unknown parameter type, since every type name starts
      // with a capital.
      if (std::isupper(static_cast<unsigned char>(key[0])))
        throw SourceError(where, "unknown parameter type '" + key + "'");
      throw SourceError(where, "'" + key + "' must not be indented");
    }
    if (key == "module") return ModuleLine(w, where);
    if (!seenModule_) throw SourceError(where, "the file must begin with a 'module' line");
    if (key == "flags") return Flags(w, where);
    if (key == "unit") return UnitLine(w, where);
    if (key == "vflag") return Flag(w, where);
    if (key == "msgsource") return Messages(w, where);
    if (key == "port" || key == "motor") return DriveInfo(w, where);
    if (std::isupper(static_cast<unsigned char>(key[0])))
      throw SourceError(where, "unknown parameter type '" + key + "'");
    throw SourceError(where, "unknown directive '" + key + "'");
  }

  void Finish(const std::string& name) {
    if (!seenModule_) throw SourceError({name, 0}, "no 'module' line");
  }

 private:
  // type, version, sub and upid_base are required; variant and later are optional. For example,
  // sub=2 with later=3,5 gives later SubVersions 3 and 5, while later=2 is refused.
  void ModuleLine(const Words& w, const Where& where) {
    if (seenModule_) throw SourceError(where, "a second 'module' line");
    if (w.words.size() < 2 || !IsName(w.words[1])) throw SourceError(where, "expected: module NAME type=... ");
    seenModule_ = true;
    m_.where = where;
    m_.name = w.words[1];
    auto kv = KeyValues(w, 2, where);
    m_.type = Take(kv, "type", where);
    m_.version = static_cast<int>(Integer(Take(kv, "version", where), "version", where));
    m_.subVersion = static_cast<int>(Integer(Take(kv, "sub", where), "sub", where));
    m_.variant = Take(kv, "variant", where, false);
    m_.upidBase = Integer(Take(kv, "upid_base", where), "upid_base", where);
    const std::string later = Take(kv, "later", where, false);
    std::istringstream subs(later);
    for (std::string s; std::getline(subs, s, ',');) {
      const int sub = static_cast<int>(Integer(s, "later", where));
      if (sub <= m_.subVersion) throw SourceError(where, "later SubVersions must follow sub=");
      m_.laterSubVersions.push_back(sub);
    }
    NoneLeft(kv, where, "module");
    // The 16-byte limit matches the text fields of the firmware information blocks.
    for (const std::string* text : {&m_.name, &m_.type, &m_.variant})
      if (text->size() > 16) throw SourceError(where, "module texts are at most 16 bytes: '" + *text + "'");
    // The information blocks store these as 16-bit words.
    if (m_.version < 0 || m_.version > 0xFFFF || m_.subVersion < 0 || m_.subVersion > 0xFFFF)
      throw SourceError(where, "version and sub are 16-bit numbers");
  }

  // Each flags line adds NAME=MASK pairs with masks 1..0xFFFFFFFF. A name repeated on an earlier
  // line is refused as well; within one line KeyValues has already refused it.
  void Flags(const Words& w, const Where& where) {
    for (const auto& [name, value] : KeyValues(w, 1, where)) {
      if (!IsName(name)) throw SourceError(where, "application flag names are letters, digits and '_': " + name);
      const int64_t v = Integer(value, name, where);
      if (v <= 0 || v > 0xFFFFFFFF) throw SourceError(where, "application flag " + name + " must be a 32-bit mask");
      for (const auto& existing : m_.appFlags)
        if (existing.first == name) throw SourceError(where, "application flag " + name + " declared twice");
      m_.appFlags.emplace_back(name, static_cast<uint32_t>(v));
    }
  }

  // Each system's value is CAPTION:SCALE:OFFSET. The caption ends at the first colon and the
  // offset starts after the last, so "m:1:0" gives caption "m", scale 1 and offset 0.
  void UnitLine(const Words& w, const Where& where) {
    if (w.words.size() != 6) throw SourceError(where, "expected: unit UUID NAME si=C:S:O metric=C:S:O imperial=C:S:O");
    Unit u;
    u.where = where;
    u.uuid = Integer(w.words[1], "UUID", where);
    u.name = w.words[2];
    auto kv = KeyValues(w, 3, where);
    for (auto [key, system] : {std::pair{"si", &u.si}, {"metric", &u.metric}, {"imperial", &u.imperial}}) {
      const std::string text = Take(kv, key, where);
      const size_t a = text.find(':'), b = text.rfind(':');
      if (a == std::string::npos || a == b) throw SourceError(where, std::string(key) + "= needs CAPTION:SCALE:OFFSET");
      system->caption = text.substr(0, a);
      system->scale = Real(text.substr(a + 1, b - a - 1), key, where);
      system->offset = Real(text.substr(b + 1), key, where);
      // A scale of 0 is refused.
      if (system->scale == 0) throw SourceError(where, std::string(key) + " scale must not be 0");
    }
    NoneLeft(kv, where, "unit");
    m_.units.push_back(u);
  }

  void Flag(const Words& w, const Where& where) {
    if (w.words.size() < 3 || w.words[1].size() != 1 || !IsName(w.words[2]))
      throw SourceError(where, "expected: vflag B|C|I NAME [= EQUATION]");
    VisibilityFlag f;
    f.where = where;
    f.type = w.words[1][0];
    f.name = w.words[2];
    if (f.type != 'B' && f.type != 'C' && f.type != 'I')
      throw SourceError(where, "unknown visibility flag type '" + w.words[1] + "' for '" + f.name + "'");
    if (f.type == 'C') {
      if (w.words.size() < 5 || w.words[3] != "=") throw SourceError(where, "a C flag needs '= EQUATION'");
      f.equation.assign(w.words.begin() + 4, w.words.end());
    } else if (w.words.size() != 3) {
      throw SourceError(where, "only C flags have an equation");
    }
    m_.flags.push_back(f);
  }

  // At least one VALUE=TEXT entry is needed. The value is an integer and the text is everything
  // after the first '='; entries keep their written order.
  void Messages(const Words& w, const Where& where) {
    if (w.words.size() < 6 || (w.words[4] != "check" && w.words[4] != "radio"))
      throw SourceError(where, "expected: msgsource ID NAME CAPTION check|radio VALUE=TEXT...");
    MessageSource s;
    s.where = where;
    s.sourceId = Integer(w.words[1], "ID", where);
    s.name = w.words[2];
    s.caption = w.words[3];
    s.check = w.words[4] == "check";
    for (size_t i = 5; i < w.words.size(); ++i) {
      auto kv = SplitKey(w.words[i]);
      if (!kv) throw SourceError(where, "expected VALUE=TEXT, got '" + w.words[i] + "'");
      s.entries.push_back({Integer(kv->first, "message value", where), kv->second});
    }
    m_.messages.push_back(s);
  }

  void DriveInfo(const Words& w, const Where& where) {
    // Takes "port NAME ID" or "motor NAME ID" and files the item by the first word.
    if (w.words.size() != 3) throw SourceError(where, "expected: " + w.words[0] + " NAME ID");
    (w.words[0] == "port" ? m_.ports : m_.motors).push_back({w.words[1], Integer(w.words[2], "ID", where)});
  }

  // Two blanks per level: column 0 gives level 1 and four blanks give level 3. The caption is the
  // third word, usually quoted. since= moves into p.since; the other attributes stay as written
  // for TreeBuilder.
  void Parameter(const Words& w, const Where& where) {
    // Needed here because Line sends parameter lines on before its own module check.
    if (!seenModule_) throw SourceError(where, "the file must begin with a 'module' line");
    if (w.indent % 2 != 0) throw SourceError(where, "indent by two blanks per level");
    if (w.words.size() < 3 || !IsName(w.words[1]))
      throw SourceError(where, "expected: TYPE NAME \"Caption\" key=value...");
    Param p;
    p.type = FindParamType(w.words[0]);
    p.name = w.words[1];
    p.caption = w.words[2];
    p.level = w.indent / 2 + 1;
    p.where = where;
    p.attrs = KeyValues(w, 3, where);
    if (auto it = p.attrs.find("since"); it != p.attrs.end()) {
      p.since = static_cast<int>(Integer(it->second, "since", where));
      p.attrs.erase(it);
    }
    m_.params.push_back(std::move(p));
  }

  Module& m_;
  bool seenModule_ = false;
};

}  // namespace

// An optional sign, an optional 0x or 0X, then decimal or hex digits only, with no blanks. "-" or
// "0x" alone is refused, and "-0x10" gives -16.
std::optional<int64_t> ParseInteger(const std::string& text) {
  if (text.empty()) return std::nullopt;
  size_t i = 0;
  const bool negative = text[0] == '-';
  if (text[0] == '-' || text[0] == '+') ++i;
  int base = 10;
  if (text.compare(i, 2, "0x") == 0 || text.compare(i, 2, "0X") == 0) {
    base = 16;
    i += 2;
  }
  if (i >= text.size()) return std::nullopt;
  constexpr uint64_t kLimit = uint64_t{1} << 63;  // |INT64_MIN|
  uint64_t v = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    unsigned d;
    if (c >= '0' && c <= '9') {
      d = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      d = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      d = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    // Makes sure v * base + d stays at most 2^63 before multiplying, so the sum cannot wrap.
    if (v > (kLimit - d) / static_cast<unsigned>(base)) return std::nullopt;
    v = v * static_cast<unsigned>(base) + d;
  }
  // 2^63 is valid only when negative: "-9223372036854775808" gives INT64_MIN, and the same digits
  // without the sign are refused.
  if (negative) return v == kLimit ? INT64_MIN : -static_cast<int64_t>(v);
  if (v == kLimit) return std::nullopt;
  return static_cast<int64_t>(v);
}

std::optional<double> ParseReal(const std::string& text) {
  if (text.empty()) return std::nullopt;
  // The character filter keeps strtod from accepting "inf", "nan", hex forms or leading blanks.
  for (char c : text)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
      return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  // The whole text must be consumed and the value in range: "1.5e3" gives 1500, while "1e999" is
  // refused.
  if (end != text.c_str() + text.size() || errno == ERANGE) return std::nullopt;
  return v;
}

Module SourceReader::ReadModuleText(const std::string& text, const std::string& name) const {
  Module m;
  ModuleParser parser(m);
  // Blank lines are skipped only after expansion, so a repeat body may contain them.
  for (const RawLine& line : RepeatExpander(SplitLines(text, name), scale_).Expand()) {
    if (IsBlank(line.text)) continue;
    const Words w = Tokenize(line);
    parser.Line(w, line.where);
  }
  // Refuses a file holding only comments and blank lines.
  parser.Finish(name);
  return m;
}

DriveSource SourceReader::ReadDriveFile(const std::string& path) const {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
  return ReadDriveText(ReadFile(path, {path, 0}), path, dir);
}

// Directives are handled in file order. A repeated range, program, infoarea or firmware line
// overwrites the earlier one, while modules lines append.
DriveSource SourceReader::ReadDriveText(const std::string& text, const std::string& name,
                                        const std::string& baseDir) const {
  DriveSource d;
  d.where = {name, 1};
  for (const RawLine& line : SplitLines(text, name)) {
    if (IsBlank(line.text)) continue;
    const Where& where = line.where;
    const Words w = Tokenize(line);
    const std::string& key = w.words[0];
    // FIRST and LAST must fit in 32 bits with LAST at least FIRST, so "paramram 0x100 0xFF" is
    // refused.
    auto range = [&](AddressRange& r) {
      if (w.words.size() != 3) throw SourceError(where, "expected: " + key + " FIRST LAST");
      const int64_t first = Integer(w.words[1], "FIRST", where), last = Integer(w.words[2], "LAST", where);
      if (first < 0 || last < first || last > 0xFFFFFFFF) throw SourceError(where, "bad address range");
      r = {static_cast<uint32_t>(first), static_cast<uint32_t>(last), true};
    };
    if (key == "image") {
      // The simulator's own lines, copied as written (its reader checks them).
      const size_t at = line.text.find("image");
      // Keeps the raw text after the first "image" and one separator, with the blanks and quotes
      // the tokenizer would drop.
      d.imageLines.push_back(line.text.substr(at + 6));
    } else if (key == "modules") {
      if (w.words.size() < 2) throw SourceError(where, "expected: modules FILE...");
      for (size_t i = 1; i < w.words.size(); ++i) {
        // A path starting with '/' is taken as is. Read failures blame this drive line, and
        // modules keep the order of their lines and words.
        const std::string path = w.words[i][0] == '/' ? w.words[i] : baseDir + "/" + w.words[i];
        d.modules.push_back(ReadModuleText(ReadFile(path, where), path));
      }
    } else if (key == "paramram") {
      range(d.paramRam);
    } else if (key == "paramrom") {
      range(d.paramRom);
    } else if (key == "stressram") {
      range(d.stressRam);
    } else if (key == "stressrom") {
      range(d.stressRom);
    } else if (key == "program") {
      // The name is limited to the 16-byte field of the program's information block.
      if (w.words.size() != 4) throw SourceError(where, "expected: program NAME start=ADDR bytes=N");
      d.programName = w.words[1];
      auto kv = KeyValues(w, 2, where);
      d.programStart = static_cast<uint32_t>(Integer(Take(kv, "start", where), "start", where));
      d.programBytes = static_cast<uint32_t>(Integer(Take(kv, "bytes", where), "bytes", where));
      NoneLeft(kv, where, "program");
      if (d.programName.size() > 16) throw SourceError(where, "the program name is at most 16 bytes");
    } else if (key == "infoarea") {
      if (w.words.size() != 2) throw SourceError(where, "expected: infoarea ADDR");
      // A value of 0 is treated as missing by the checks below.
      d.infoArea = static_cast<uint32_t>(Integer(w.words[1], "ADDR", where));
    } else if (key == "firmware") {
      // The firmware name becomes part of file names, so it must pass IsName.
      if (w.words.size() != 2 || !IsName(w.words[1])) throw SourceError(where, "expected: firmware NAME");
      d.firmwareName = w.words[1];
    } else {
      throw SourceError(where, "unknown directive '" + key + "'");
    }
  }
  if (d.modules.empty()) throw SourceError(d.where, "no 'modules' line");
  if (!d.paramRam.set || !d.paramRom.set) throw SourceError(d.where, "'paramram' and 'paramrom' are needed");
  if (d.firmwareName.empty() || d.programName.empty() || d.infoArea == 0)
    throw SourceError(d.where, "'program', 'infoarea' and 'firmware' are needed");
  // Summed in 64 bits so start + bytes cannot wrap. The end may equal the area: start=0x1000 with
  // bytes=0x800 fits below infoarea 0x1800 but not below 0x17FF.
  if (uint64_t{d.programStart} + d.programBytes > d.infoArea)
    throw SourceError(d.where, "the program bytes run into the information area");
  return d;
}

}  // namespace partreegen
