/*
 * Renders a Module as the object text of its .IN2 description: nested dictionaries "[D ... ]" and
 * arrays "[A ... ]" made of tokens that each end in a blank. ModuleDescriptionText puts together
 * the six top-level entries from the helper functions, and each helper writes its keys in the
 * dictionaries' case-insensitive order. Parameters go through Record, which shares one set of type
 * names already written across a description, so each type's dictionary of defaults appears once
 * per file. ObjectString and ObjectReal are the exported token writers, which the firmware group
 * file uses as well.
 */
#include "In2Writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "AsciiOrder.h"
#include "TreeBuilder.h"

namespace partreegen {

namespace {

// Every token carries its trailing blank, so callers join tokens without separators.
std::string Int(int64_t v) { return std::to_string(v) + " "; }

std::string StringArray(const std::vector<std::string>& items) {
  std::string out = "[A ";
  for (const std::string& s : items) out += ObjectString(s);
  return out + "] ";
}

// The key's default in the type dictionary.
std::string DefaultOf(const ParamType& t, const std::string& key) {
  // Text types default DefValue to an empty string. MinValue and MaxValue default to the type's
  // full range, e.g. -32768 and 32767 for SInt16, and any other unlisted key defaults to 0.
  if (key == "Name" || key == "Caption" || key == "DisplayMode" || key == "UseVFlag") return ObjectString("");
  if (key == "DefValue" && t.form == ValueForm::Text) return ObjectString("");
  if (key == "SetVFlag") return "[A ] ";
  if (key == "Level") return Int(1);
  if (key == "Permission") return Int(0x33);
  if (key == "UPID") return Int(-1);
  if (key == "UUID") return Int(1);
  if (key == "MaxSize") return Int(31);
  if (key == "MinValue") return Int(t.minimum);
  if (key == "MaxValue") return Int(t.maximum);
  return Int(0);
}

// Maps each key to one Param field. RamAddress and RomAddress write 0 when the parameter has no
// such address.
std::string ValueOf(const Param& p, const std::string& key) {
  const ParamType& t = *p.type;
  if (key == "Name") return ObjectString(p.name);
  if (key == "Caption") return ObjectString(p.caption);
  if (key == "DisplayMode") return ObjectString(p.displayMode);
  if (key == "UseVFlag") return ObjectString(p.useVFlag);
  if (key == "SetVFlag") return StringArray(p.setVFlags);
  if (key == "Level") return Int(p.level);
  if (key == "Permission") return Int(p.permission);
  if (key == "AppFlags") return Int(p.appFlags);
  if (key == "HelpIndex") return Int(p.helpIndex);
  if (key == "AddrUsage") return Int(p.addrUsage);
  if (key == "UPID") return Int(p.upid);
  if (key == "UUID") return Int(p.unitId);
  if (key == "RamAddress") return Int(p.hasRam ? p.ramAddress : 0);
  if (key == "RomAddress") return Int(p.hasRom ? p.romAddress : 0);
  if (key == "RamBitAddr") return Int(p.ramBit);
  if (key == "RomBitAddr") return Int(p.romBit);
  if (key == "MinValue") return Int(p.minValue);
  if (key == "MaxValue") return Int(p.maxValue);
  if (key == "DefValue") return t.form == ValueForm::Text ? ObjectString(p.defText) : Int(p.defValue);
  if (key == "MaxSize") return Int(p.maxSize);
  if (key == "ChildValue") return Int(p.childValue);
  std::abort();  // every key of the type table is handled above
}

// The first record of a type in a description writes "[D:Type /Key default ...]", and later
// records write only "@Type". Values follow in t.keys order, which is also the order of the type
// dictionary's keys, so the n-th value belongs to the n-th key.
std::string Record(const Param& p, std::set<std::string>& written) {
  const ParamType& t = *p.type;
  std::string out = "[R ";
  // insert reports false for a type already written in this description.
  if (written.insert(t.name).second) {
    out += "[D:" + t.name + " ";
    for (const std::string& key : t.keys) out += "/" + key + " " + DefaultOf(t, key);
    out += "] ";
  } else {
    out += "@" + t.name + " ";
  }
  out += "[A ";
  for (const std::string& key : t.keys) out += ValueOf(p, key);
  return out + "] ] ";
}

std::string Units(const Module& m) {
  std::string out = "[A ";
  for (const Unit& u : m.units) {
    // Keys in dictionary order.
    out += "[D /ImperialCaption " + ObjectString(u.imperial.caption) + "/ImperialOffset " +
           ObjectReal(u.imperial.offset) + "/ImperialScale " + ObjectReal(u.imperial.scale) + "/MetricCaption " +
           ObjectString(u.metric.caption) + "/MetricOffset " + ObjectReal(u.metric.offset) + "/MetricScale " +
           ObjectReal(u.metric.scale) + "/SICaption " + ObjectString(u.si.caption) + "/SIOffset " +
           ObjectReal(u.si.offset) + "/SIScale " + ObjectReal(u.si.scale) + "/UnitName " + ObjectString(u.name) +
           "/UUID " + Int(u.uuid) + "] ";
  }
  return out + "] ";
}

std::string Flags(const Module& m) {
  std::string out = "[A ";
  for (const VisibilityFlag& f : m.flags) {
    out += "[D ";
    // Only C flags carry an Equation, and it comes first because it sorts before Name and Type.
    if (f.type == 'C') out += "/Equation " + StringArray(f.equation);
    out += "/Name " + ObjectString(f.name) + "/Type " + ObjectString(std::string(1, f.type)) + "] ";
  }
  return out + "] ";
}

std::string Messages(const Module& m) {
  std::string out = "[A ";
  for (const MessageSource& s : m.messages) {
    std::string entries = "[A ";
    for (const MessageEntry& e : s.entries)
      entries += "[D /Caption " + ObjectString(e.caption) + "/Value " + Int(e.value) + "] ";
    entries += "] ";
    out += "[D /Caption " + ObjectString(s.caption) + "/MsgArr [A [D " +
           (s.check ? "/CheckChildArray " + entries + "/MSGType 6 " : "/MSGType 4 /RadioChildArray " + entries) +
           "] ] /Name " + ObjectString(s.name) + "/SourceID " + Int(s.sourceId) + "] ";
  }
  return out + "] ";
}

std::string DriveInfo(const Module& m) {
  auto list = [](const std::vector<DriveInfoItem>& items) {
    std::string out = "[A ";
    for (const DriveInfoItem& i : items) out += "[D /ID " + Int(i.id) + "/Name " + ObjectString(i.name) + "] ";
    return out + "] ";
  };
  // Motors sort before Ports, and ID before Name.
  return "[D /Motors " + list(m.motors) + "/Ports " + list(m.ports) + "] ";
}

}  // namespace

// Escapes with '@': a quote becomes @', @ becomes @@, LF becomes @l and CR becomes @n. For
// example, it's becomes 'it@'s' followed by a blank.
std::string ObjectString(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "@'";
    } else if (c == '@') {
      out += "@@";
    } else if (c == '\n') {
      out += "@l";
    } else if (c == '\r') {
      out += "@n";
    } else {
      out += c;
    }
  }
  return out + "' ";
}

std::string ObjectReal(double value) {
  char text[40];
  // The shortest text that reads back as the same number.
  for (int digits = 6; digits <= 17; ++digits) {
    // Tries 6 to 17 significant digits. 0.1 stops at "0.1"; a value needing more digits continues
    // until strtod reads back the same double.
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  std::string out = text;
  // Without "." or an exponent the reader would take an integer.
  if (out.find_first_of(".eE") == std::string::npos) out += ".0";
  return out + " ";
}

std::string ModuleDescriptionText(const Module& m, int sub) {
  std::string flags = "[D ";
  std::vector<std::pair<std::string, uint32_t>> sorted = m.appFlags;
  // Sorts a copy with AsciiLess. The reader refuses a repeated flag name, so ties cannot occur and
  // the order is fixed.
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return AsciiLess(a.first, b.first); });
  for (const auto& [name, value] : sorted) flags += "/" + name + " " + Int(value);
  flags += "] ";
  std::string params = "[A ";
  std::set<std::string> written;
  // The written set is fresh for each call, so every .IN2 defines its own types. The records cover
  // the parameters that ParamsFor gives for this SubVersion.
  for (const Param* p : ParamsFor(m, sub)) params += Record(*p, written);
  params += "] ";
  std::string text = "[D /ApplicationFlags " + flags + "/DriveInfo " + DriveInfo(m) + "/MessageSources " +
                     Messages(m) + "/ParameterArray " + params + "/Units " + Units(m) + "/VisibilityFlags " +
                     Flags(m) + "] ";
  // Replaces the last token's trailing blank, so the file is one line ending in a newline.
  text.back() = '\n';
  return text;
}

}  // namespace partreegen
