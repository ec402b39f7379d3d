/*
 * Loads visibility flags from a module description and evaluates the calculated ones. Load adds
 * basic ('B') and calculated ('C') flags in declaration order and checks that each 'I' entry names
 * a flag already present. Only after all flags are added does it compile each calculated flag's
 * tokens into a byte string of operand indexes and operator codes, so an equation may name flags
 * declared later. SetupCalcOrder places every flag above its operands and sorts the calculated
 * ones by level, and CalculateAll evaluates them in that order on a stack of bits. SavePrevious
 * and Settled let a caller repeat the evaluation until no value changes.
 */
#include "params/VisibilityController.h"

#include <algorithm>

#include "runtime/Exception.h"
#include "script/SLArray.h"
#include "script/SLDictionary.h"
#include "script/Scalars.h"
#include "script/ScriptErrors.h"

void TBitStack::Push(bool value) {
  // The 32nd value would need a bit the drive's own evaluator lacks.
  if (count_ >= kCapacity - 1) throw Exception("TBitStack.Push: stack overflow");
  bits_[count_++] = value;
}

bool TBitStack::Pop() {
  // In Calculate, an operator without enough operands ends up here.
  if (count_ == 0) throw Exception("TBitStack.Pop: stack underflow");
  return bits_[--count_];
}

namespace {

const TSLArray* ArrayEntry(const TSLDictionary& dict, const char* name, const char* who) {
  TSLObject* object = dict.GetObjWithName(name);
  auto* array = dynamic_cast<TSLArray*>(object);
  // Raises unless the entry exists and is an array.
  if (array == nullptr) slerrors::RaiseInvalidCast(who, "Load", "TSLArray", SLClassName(object));
  return array;
}

}  // namespace

void TVisibilityController::Load(const TSLDictionary& moduleDescription) {
  // A description without VisibilityFlags leaves the controller unchanged.
  if (!moduleDescription.NameExists("VisibilityFlags")) return;
  const TSLArray* entries = ArrayEntry(moduleDescription, "VisibilityFlags", ClassName());
  std::vector<std::pair<TVisibilityFlag*, const TSLDictionary*>> calculated;
  for (int i = 0; i < entries->GetCount(); ++i) {
    TSLObject* object = entries->GetObjAtIndex(i);
    auto* entry = dynamic_cast<TSLDictionary*>(object);
    if (entry == nullptr) slerrors::RaiseInvalidCast(ClassName(), "Load", "TSLDictionary", SLClassName(object));
    const std::string& type = entry->GetStringWithName("Type");
    const std::string& name = entry->GetStringWithName("Name");
    // Only the first character of Type is examined; an empty Type becomes '\0' and raises below.
    const char kind = type.empty() ? '\0' : type[0];
    if (kind == 'B') {
      Add(name, false);
    } else if (kind == 'C') {
      calculated.emplace_back(&Add(name, true), entry);
    } else if (kind == 'I') {
      // An 'I' entry adds nothing; Find raises if no flag of that name was added before it.
      Find(name);
    } else {
      throw Exception("unknow visibility flag type '" + type + "' for '" + name + "'");
    }
  }
  // Compiling waits until every flag exists, so equations can refer to flags declared later.
  for (auto& [flag, entry] : calculated) Compile(*flag, *entry);
  SetupCalcOrder();
}

TVisibilityFlag& TVisibilityController::Add(const std::string& name, bool calculated) {
  // A duplicate name raises instead of replacing the earlier flag.
  if (flags_.count(name) != 0)
    throw Exception(std::string(ClassName()) + ".Load: visibility flag with name '" + name + "' already exists");
  auto flag = std::make_unique<TVisibilityFlag>();
  flag->Name = name;
  flag->Calculated = calculated;
  TVisibilityFlag& added = *flag;
  flags_.emplace(name, std::move(flag));
  // The map owns each flag through a unique_ptr, so the pointer kept in order_ stays valid as the
  // map grows.
  order_.push_back(&added);
  return added;
}

void TVisibilityController::Compile(TVisibilityFlag& flag, const TSLDictionary& entry) {
  const TSLArray* tokens = ArrayEntry(entry, "Equation", ClassName());
  flag.Equation.clear();
  flag.Operands.clear();
  for (int i = 0; i < tokens->GetCount(); ++i) {
    TSLObject* object = tokens->GetObjAtIndex(i);
    auto* text = dynamic_cast<TSLString*>(object);
    if (text == nullptr) slerrors::RaiseInvalidCast(ClassName(), "Load", "TSLString", SLClassName(object));
    const std::string& token = text->GetText();
    // Every single-character token is read as an operator, so a one-character flag name can never
    // be used as an operand.
    if (token.size() == 1) {
      switch (token[0]) {
        case '!':
          flag.Equation += static_cast<char>(kNot);
          break;
        case '#':
          flag.Equation += static_cast<char>(kOr);
          break;
        case '&':
          flag.Equation += static_cast<char>(kAnd);
          break;
        default:
          throw Exception("undefined command token: " + token);
      }
      continue;
    }
    TVisibilityFlag& operand = Find(token);
    // A repeated operand reuses its index. For example, "A A &" gives Operands [A] and Equation 0,
    // 0, kAnd.
    auto at = std::find(flag.Operands.begin(), flag.Operands.end(), &operand);
    if (at == flag.Operands.end()) {
      // Operand indexes share the byte with the operator tokens.
      if (flag.Operands.size() >= kNot)
        throw Exception(std::string(ClassName()) + ".Load: too many operands in equation of '" + flag.Name + "'");
      flag.Operands.push_back(&operand);
      at = flag.Operands.end() - 1;
    }
    flag.Equation += static_cast<char>(at - flag.Operands.begin());
  }
}

void TVisibilityController::Clear() {
  byLevel_.clear();
  order_.clear();
  flags_.clear();
  maxLevel_ = 0;
}

TVisibilityFlag* TVisibilityController::FindOrNull(std::string_view name) const {
  const auto found = flags_.find(name);
  return found == flags_.end() ? nullptr : found->second.get();
}

TVisibilityFlag& TVisibilityController::Find(std::string_view name) const {
  TVisibilityFlag* flag = FindOrNull(name);
  if (flag == nullptr) throw Exception("visibility flag with name '" + std::string(name) + "' not found");
  return *flag;
}

void TVisibilityController::SetupCalcOrder() {
  // Every flag, basic or calculated, is placed again from scratch.
  for (TVisibilityFlag* flag : order_) flag->Level = TVisibilityFlag::kUnplaced;
  maxLevel_ = 0;
  size_t unplaced = order_.size();
  // Pass p places each flag whose operands all have a level below p; flags with no operands land
  // at pass 0. For example, with A basic, C = "A !" and D = "C A &", A gets level 0, C level 1 and
  // D level 2, and maxLevel_ ends at 2.
  for (int pass = 0; unplaced > 0; ++pass) {
    // With a cycle, no flag in it is ever placed, so the passes run until they reach kUnplaced and
    // then raise.
    if (pass >= TVisibilityFlag::kUnplaced)
      throw Exception(std::string(ClassName()) + ".SetupCalcOrder: circular references");
    // Levels set in this pass count only from the next one on.
    std::vector<TVisibilityFlag*> placed;
    for (TVisibilityFlag* flag : order_) {
      if (flag->Level != TVisibilityFlag::kUnplaced) continue;
      const bool ready = std::all_of(flag->Operands.begin(), flag->Operands.end(),
                                     [pass](const TVisibilityFlag* op) { return op->Level < pass; });
      if (ready) placed.push_back(flag);
    }
    for (TVisibilityFlag* flag : placed) flag->Level = static_cast<uint8_t>(pass);
    unplaced -= placed.size();
    if (unplaced > 0) ++maxLevel_;
  }
  byLevel_.clear();
  for (TVisibilityFlag* flag : order_)
    if (flag->Calculated) byLevel_.push_back(flag);
  std::stable_sort(byLevel_.begin(), byLevel_.end(),
                   [](const TVisibilityFlag* a, const TVisibilityFlag* b) { return a->Level < b->Level; });
}

void TVisibilityController::Calculate(TVisibilityFlag& flag) {
  // Each equation starts with an empty stack.
  stack_.Clear();
  for (const char c : flag.Equation) {
    const auto token = static_cast<uint8_t>(c);
    if (token < flag.Operands.size()) {
      stack_.Push(flag.Operands[token]->Value);
    } else if (token == kNot) {
      stack_.Push(!stack_.Pop());
    } else if (token == kOr || token == kAnd) {
      // The order of the two popped values does not matter for || and &&.
      const bool a = stack_.Pop();
      const bool b = stack_.Pop();
      stack_.Push(token == kOr ? (a || b) : (a && b));
    } else {
      throw Exception(std::string(ClassName()) + ".Calculate: command token error");
    }
  }
  // Values left over raise, while an empty equation leaves Value as it was.
  if (stack_.Count() > 1) throw Exception(std::string(ClassName()) + ".Calculate: error in equation");
  // For example, Equation 0, 1, kAnd with operand values true and false pushes true and then
  // false, and leaves false.
  if (stack_.Count() == 1) flag.Value = stack_.Pop();
}

void TVisibilityController::ClearValues() {
  // Basic flags are cleared too, not only the calculated ones.
  for (TVisibilityFlag* flag : order_) flag->Value = false;
}

void TVisibilityController::SavePrevious() {
  for (TVisibilityFlag* flag : order_) flag->Previous = flag->Value;
}

void TVisibilityController::CalculateAll() {
  for (TVisibilityFlag* flag : byLevel_) Calculate(*flag);
}

bool TVisibilityController::Settled() const {
  // True when no flag has changed since the last SavePrevious.
  return std::all_of(order_.begin(), order_.end(), [](const TVisibilityFlag* f) { return f->Value == f->Previous; });
}
