#pragma once
// The nineteen parameter types the program registers, with what each carries
// in its description record and how the simulator stores its value.
#include <cstdint>
#include <string>
#include <vector>

namespace partreegen {

enum class ValueForm {
  None,     // directories and children: no value of their own in the drive
  Integer,  // UInt16 .. SInt48 and the 16-bit choice directories
  Bool,     // Bool16: one bit of a word
  BitField, // RadioDirBit: a field of bits in a word
  Text,     // String and CapDir
};

struct ParamType {
  std::string name;            // the record's type name ("UInt16", "ClassDir", ...)
  ValueForm form = ValueForm::None;
  int size = 0;                // bytes on the wire (strings: from MaxSize)
  bool isSigned = false;
  int64_t minimum = 0, maximum = 0;  // range of the kind (integer forms)
  bool hasLimits = false;      // MinValue/MaxValue/UUID keys (the six integer kinds)
  bool setsFlags = false;      // reads "SetVFlag" (the boolean kinds)
  bool isDirectory = false;    // owns a tree item, may hold children
  bool isChoice = false;       // its children name its values
  std::string childType;       // the only type its children may have
  std::string parentType;      // children: the only type their parent may have
  std::string imageKind;       // the simulator's `param kind=`; "" for none
  std::vector<std::string> keys;  // every key of its description record
};

// Null when the name is not one of the nineteen.
const ParamType* FindParamType(const std::string& name);
const std::vector<ParamType>& AllParamTypes();

}  // namespace partreegen
