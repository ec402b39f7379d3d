/*
 * Builds the fixed table of the nineteen parameter types. Make gives each type the nine common
 * keys plus its own and sorts them. Integer, ChoiceDir and Child fill in the value range, the
 * directory and parent/child links, and the simulator kind for their families. AllParamTypes
 * builds the table once on first use, and FindParamType looks a type up by exact name, returning a
 * pointer into that table that stays valid for the rest of the run.
 */
#include "ParamTypes.h"

#include <algorithm>

#include "AsciiOrder.h"

namespace partreegen {

namespace {

const std::vector<std::string> kCommonKeys = {"Name",     "Level",       "Caption",  "Permission", "AppFlags",
                                              "HelpIndex", "AddrUsage", "DisplayMode", "UseVFlag"};

ParamType Make(std::string name, ValueForm form, std::vector<std::string> extra) {
  ParamType t;
  t.name = std::move(name);
  t.form = form;
  t.keys = kCommonKeys;
  t.keys.insert(t.keys.end(), extra.begin(), extra.end());
  // The record lists its values in the order of the type dictionary's keys,
  // which is the dictionary's own (case-insensitive) order.
  std::sort(t.keys.begin(), t.keys.end(), AsciiLess);
  return t;
}

// The range follows from the size: SInt16 gets -32768..32767 and UInt48 gets 0..281474976710655
// (2^48 − 1), with image kinds such as "s16" and "u48". Only these six types set hasLimits.
ParamType Integer(std::string name, int size, bool isSigned) {
  ParamType t = Make(std::move(name), ValueForm::Integer,
                     {"UPID", "UUID", "RomAddress", "RamAddress", "MinValue", "MaxValue", "DefValue"});
  t.size = size;
  t.isSigned = isSigned;
  t.hasLimits = true;
  const int bits = size * 8;
  if (isSigned) {
    t.minimum = -(int64_t{1} << (bits - 1));
    t.maximum = (int64_t{1} << (bits - 1)) - 1;
  } else {
    t.minimum = 0;
    t.maximum = (int64_t{1} << bits) - 1;
  }
  t.imageKind = std::string(isSigned ? "s" : "u") + std::to_string(bits);
  return t;
}

// Choice types have the fixed 16-bit range 0..0xFFFF. EnumDir16 is the only one not marked as a
// directory. The BitField form is stored as "bits16" and the others as "dir16".
ParamType ChoiceDir(std::string name, std::string child, std::vector<std::string> extra, ValueForm form) {
  ParamType t = Make(std::move(name), form, std::move(extra));
  t.size = 2;
  t.minimum = 0;
  t.maximum = 0xFFFF;
  t.isDirectory = t.name != "EnumDir16";
  t.isChoice = true;
  t.childType = std::move(child);
  t.imageKind = form == ValueForm::BitField ? "bits16" : "dir16";
  return t;
}

// Children have no value form, and only the ones that set flags get a SetVFlag key. The parent
// name given here must match the childType its ChoiceDir names.
ParamType Child(std::string name, std::string parent, bool setsFlags) {
  ParamType t = Make(std::move(name), ValueForm::None,
                     setsFlags ? std::vector<std::string>{"ChildValue", "SetVFlag"}
                               : std::vector<std::string>{"ChildValue"});
  t.parentType = std::move(parent);
  t.setsFlags = setsFlags;
  return t;
}

std::vector<ParamType> BuildTable() {
  std::vector<ParamType> table;
  // Directory and ClassDir carry only the common keys and have no simulator kind.
  ParamType dir = Make("Directory", ValueForm::None, {});
  dir.isDirectory = true;
  table.push_back(dir);
  ParamType classDir = Make("ClassDir", ValueForm::None, {});
  classDir.isDirectory = true;
  table.push_back(classDir);
  // CapDir is a directory that also holds a text value, keyed like String.
  ParamType capDir = Make("CapDir", ValueForm::Text, {"DefValue", "UPID", "RomAddress", "RamAddress", "MaxSize"});
  capDir.isDirectory = true;
  capDir.imageKind = "string";
  table.push_back(capDir);
  // The three 16-bit choice directories share these four extra keys.
  const std::vector<std::string> dirKeys = {"UPID", "DefValue", "RomAddress", "RamAddress"};
  table.push_back(ChoiceDir("RadioDir16", "RadioChild", dirKeys, ValueForm::Integer));
  table.push_back(Child("RadioChild", "RadioDir16", true));
  table.push_back(ChoiceDir("CheckDir16", "CheckChild", dirKeys, ValueForm::Integer));
  table.push_back(Child("CheckChild", "CheckDir16", true));
  table.push_back(ChoiceDir("EnumDir16", "EnumChild", dirKeys, ValueForm::Integer));
  table.push_back(Child("EnumChild", "EnumDir16", false));
  // RadioDirBit also carries the bit positions of its field in ROM and RAM.
  table.push_back(ChoiceDir("RadioDirBit", "RadioChildBit",
                            {"DefValue", "UPID", "RomAddress", "RomBitAddr", "RamAddress", "RamBitAddr"},
                            ValueForm::BitField));
  table.push_back(Child("RadioChildBit", "RadioDirBit", true));
  // Bool16 ranges over 0..1 and sets flags, so it reads SetVFlag and carries bit positions.
  ParamType b = Make("Bool16", ValueForm::Bool,
                     {"UPID", "DefValue", "RomAddress", "RomBitAddr", "RamAddress", "RamBitAddr", "SetVFlag"});
  b.size = 2;
  b.minimum = 0;
  b.maximum = 1;
  b.setsFlags = true;
  b.imageKind = "bool16";
  table.push_back(b);
  ParamType s = Make("String", ValueForm::Text, {"DefValue", "UPID", "RomAddress", "RamAddress", "MaxSize"});
  s.imageKind = "string";
  table.push_back(s);
  table.push_back(Integer("UInt16", 2, false));
  table.push_back(Integer("SInt16", 2, true));
  table.push_back(Integer("UInt32", 4, false));
  table.push_back(Integer("SInt32", 4, true));
  table.push_back(Integer("UInt48", 6, false));
  table.push_back(Integer("SInt48", 6, true));
  return table;
}

}  // namespace

const std::vector<ParamType>& AllParamTypes() {
  // A function-local static, built on the first call and never changed, so pointers into it stay
  // valid.
  static const std::vector<ParamType> table = BuildTable();
  return table;
}

// Case-sensitive linear search over the table. The reader uses the null result on unknown names to
// tell parameter lines from directives.
const ParamType* FindParamType(const std::string& name) {
  for (const ParamType& t : AllParamTypes())
    if (t.name == name) return &t;
  return nullptr;
}

}  // namespace partreegen
