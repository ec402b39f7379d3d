#pragma once
// Which parameters a drive's configuration shows depends on its own values:
// the motor type hides the pole pitch of a rotary motor, the controller mode
// hides the gains it does not use. Modules declare visibility flags: set by
// boolean parameters (B), calculated from other flags by a small postfix
// equation (C), or imported from an earlier module (I). The controller
// holds the flags, compiles the equations and evaluates them level by level
// so that every operand is final before a flag that uses it.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AsciiText.h"

class TSLDictionary;

// Up to 32 booleans: deeper equations than that are faults of the module.
class TBitStack {
 public:
  static constexpr int kCapacity = 32;
  void Clear() { count_ = 0; }
  // Raises "TBitStack.Push: stack overflow" on the 32nd value.
  void Push(bool value);
  // Raises "TBitStack.Pop: stack underflow" when empty.
  bool Pop();
  int Count() const { return count_; }

 private:
  bool bits_[kCapacity] = {};
  int count_ = 0;
};

struct TVisibilityFlag {
  static constexpr uint8_t kUnplaced = 255;
  std::string Name;
  bool Calculated = false;
  bool Value = false;
  bool Previous = false;
  std::vector<TVisibilityFlag*> Operands;  // the flags the equation uses, each once
  std::string Equation;                     // operand indexes and the tokens below
  uint8_t Level = kUnplaced;
};

class TVisibilityController {
 public:
  static constexpr uint8_t kNot = 240;
  static constexpr uint8_t kOr = 241;
  static constexpr uint8_t kAnd = 242;

  const char* ClassName() const { return "TVisibilityController"; }

  // The module description's "VisibilityFlags"; nothing when it has none.
  // Equations are compiled after all flags of the module are known, so an
  // equation may name a flag declared after it. The evaluation order is set
  // up again afterwards.
  void Load(const TSLDictionary& moduleDescription);
  // Forgets every flag (a tree built again starts from none).
  void Clear();
  // Raises "visibility flag with name '%s' not found".
  TVisibilityFlag& Find(std::string_view name) const;
  TVisibilityFlag* FindOrNull(std::string_view name) const;

  // Places every flag on the lowest level above all its operands; raises
  // "<class>.SetupCalcOrder: circular references" when some flags can never
  // be placed.
  void SetupCalcOrder();
  // Raises the stack and token errors with the class name in front.
  void Calculate(TVisibilityFlag& flag);

  // The steps of one visibility update, for the parameter service, which
  // walks its parameters in between.
  void ClearValues();
  void SavePrevious();
  void CalculateAll();
  bool Settled() const;

  int Count() const { return static_cast<int>(order_.size()); }
  TVisibilityFlag& At(int index) const { return *order_.at(static_cast<size_t>(index)); }
  uint8_t MaxLevel() const { return maxLevel_; }

 private:
  TVisibilityFlag& Add(const std::string& name, bool calculated);
  void Compile(TVisibilityFlag& flag, const TSLDictionary& entry);

  std::map<std::string, std::unique_ptr<TVisibilityFlag>, platform::AsciiLess> flags_;
  std::vector<TVisibilityFlag*> order_;   // declaration order
  std::vector<TVisibilityFlag*> byLevel_;  // calculated flags by level, then declaration
  uint8_t maxLevel_ = 0;
  TBitStack stack_;
};
