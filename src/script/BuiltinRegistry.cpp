/*
 * Fills the system dictionary with every family's built-ins and the two truth values, then marks
 * by name the procedures that keep their caller and those the run loop does inline. The marks look
 * procedures up in the dictionary, so they must follow registration, and the keep-caller pass must
 * come before the inline pass.
 */
#include "script/BuiltinRegistry.h"

#include <string>
#include <utility>

#include "runtime/Exception.h"
#include "script/SLBuiltins.h"
#include "script/SLDictionary.h"

void SLRegisterBuiltins(TSLDictionary& system) {
  slbuiltins::RegisterStack(system);
  slbuiltins::RegisterDictionaries(system);
  slbuiltins::RegisterCollections(system);
  slbuiltins::RegisterStrings(system);
  slbuiltins::RegisterArithmetic(system);
  slbuiltins::RegisterComparisons(system);
  slbuiltins::RegisterConversions(system);
  slbuiltins::RegisterControl(system);
  slbuiltins::RegisterStorage(system);
  slbuiltins::RegisterFiles(system);
  slbuiltins::RegisterTime(system);
  slbuiltins::RegisterDialogs(system);
  for (const bool value : {true, false}) {
    auto* constant = TSLBoolean::New(value);
    constant->MarkConstant();
    system.AddObject(value ? "true" : "false", constant);
  }
  // The commonest procedures of loops and calls that keep their caller
  // (TSLBuiltinProcedure::KeepsItsCaller): none of them changes a
  // dictionary, an array's existing entries or the execution stack below
  // its top.
  static constexpr const char* kKeepCaller[] = {
      "add", "sub", "mul", "div", "idiv", "mod", "neg", "abs", "and", "or", "xor", "not", "shl", "shr",
      "eq", "ne", "lt", "le", "gt", "ge", "pop", "dup", "exch", "index", "cvi", "cvr", "cvs", "cvn",
      "length", "if", "ifelse", "repeat", "loop", "for", "forall"};
  for (const char* name : kKeepCaller) {
    auto* procedure = SLCast<TSLBuiltinProcedure>(system.GetObjWithName(name));
    // A listed name that is missing or is not a built-in procedure fails registration instead of
    // leaving its flag unset.
    if (procedure == nullptr) throw Exception(std::string("SLRegisterBuiltins: no built-in procedure ") + name);
    procedure->SetKeepsItsCaller();
  }
  using Op = TSLInlineOp;
  static constexpr std::pair<const char*, Op> kInline[] = {
      {"pop", Op::kPop}, {"dup", Op::kDup}, {"exch", Op::kExch}, {"add", Op::kAdd}, {"sub", Op::kSub},
      {"lt", Op::kLt},   {"le", Op::kLe},   {"gt", Op::kGt},     {"ge", Op::kGe},   {"if", Op::kIf},
      {"ifelse", Op::kIfElse}};
  for (const auto& [name, op] : kInline) {
    auto* procedure = SLCast<TSLBuiltinProcedure>(system.GetObjWithName(name));
    // An inline op goes only to a procedure already marked as keeping its caller, so every kInline
    // name must also be in kKeepCaller.
    if (procedure == nullptr || !procedure->KeepsItsCaller())
      throw Exception(std::string("SLRegisterBuiltins: no built-in procedure ") + name + " to run inline");
    procedure->SetInlineOp(op);
  }
}
