#include "script/SLContextImpl.h"

#include <cstdio>
#include <exception>
#include <string>

#include "runtime/Exception.h"
#include "script/BuiltinProcedure.h"
#include "script/BuiltinSemantics.h"
#include "script/QuickOperands.h"
#include "script/Scalars.h"
#include "script/ScriptErrors.h"
#include "script/StorageManager.h"

// TContextStackInterface

void TContextStackInterface::Underflow(int index) const {
  throw Exception("stack underflow: no operand at position " + std::to_string(index) + " (the stack holds " +
                  std::to_string(stack_->GetCount()) + ")");
}

void TContextStackInterface::Overflow(TSLObject* object) const {
  if (object != nullptr && object->GetRefCount() == 0) object->Free();
  if (dictionaries_)
    throw Exception("dictionary stack overflow (more than " + std::to_string(limit_) + " dictionaries)");
  throw Exception("operand stack overflow (more than " + std::to_string(limit_) + " operands)");
}

void TContextStackInterface::EmptyPop() { throw Exception("stack underflow: the stack is empty"); }

void TContextStackInterface::CutTo(int count) {
  while (stack_->GetCount() > count && stack_->GetCount() > 0) {
    if (dictionaries_) NamesChanging(stack_->At(0));
    stack_->Pop(false);
  }
}

void TContextStackInterface::NamesChanging(TSLObject* dictionary) {
  TSLComposite* composite = dictionary != nullptr ? dictionary->AsComposite() : nullptr;
  TSLCollection* collection = composite != nullptr ? composite->AsCollection() : nullptr;
  TSLNamedCollection* named = collection != nullptr ? collection->AsNamedCollection() : nullptr;
  if (named == nullptr || named->GetCount() > static_cast<int>(slnames::kNamesChangedOneByOne)) {
    slnames::Changed();
    return;
  }
  for (int i = 0; i < named->GetCount(); ++i) slnames::NameChanged(named->GetNameAtIndex(i));
}

// TContextInterfaceImplementation

template <class T>
T& TContextInterfaceImplementation::Top(const char* operation, const char* expected) {
  auto& operands = context_.OperandStack();
  if (operands.Count() == 0)
    throw Exception(std::string("TContextInterfaceImplementation.") + operation + ": the operand stack is empty");
  TSLObject* top = operands.Peek(0);
  auto* typed = SLCast<T>(top);
  if (typed == nullptr) slerrors::RaiseInvalidCast("TContextInterfaceImplementation", operation, expected, SLClassName(top));
  return *typed;
}

void TContextInterfaceImplementation::SetPhase(int32_t phase) { context_.SetPhase(phase); }
int32_t TContextInterfaceImplementation::GetPhase() { return context_.GetPhase(); }
void TContextInterfaceImplementation::PushInteger(int64_t value) { context_.OperandStack().Push(TSLLongint::New(value)); }
void TContextInterfaceImplementation::PushReal(double value) { context_.OperandStack().Push(TSLDouble::New(value)); }
void TContextInterfaceImplementation::PushString(std::string text) {
  context_.OperandStack().Push(new TSLString(false, std::move(text)));
}
void TContextInterfaceImplementation::PushName(std::string name) {
  context_.OperandStack().Push(new TSLIdent(false, std::move(name), true));
}
void TContextInterfaceImplementation::PushBoolean(bool value) { context_.OperandStack().Push(TSLBoolean::New(value)); }

template <class T, class Value>
Value TContextInterfaceImplementation::Pop(const char* operation, const char* expected, Value (*read)(T&)) {
  Value value = read(Top<T>(operation, expected));
  context_.OperandStack().Pop(false);
  return value;
}

int64_t TContextInterfaceImplementation::PopInteger() {
  return Pop<TSLLongint, int64_t>("PopInteger", "TSLLongint", [](TSLLongint& v) { return v.GetInteger(); });
}
double TContextInterfaceImplementation::PopReal() {
  return Pop<TSLDouble, double>("PopReal", "TSLDouble", [](TSLDouble& v) { return v.GetReal(); });
}
std::string TContextInterfaceImplementation::PopString() {
  return Pop<TSLString, std::string>("PopString", "TSLString", [](TSLString& v) { return v.GetText(); });
}
bool TContextInterfaceImplementation::PopBoolean() {
  return Pop<TSLBoolean, bool>("PopBoolean", "TSLBoolean", [](TSLBoolean& v) { return v.GetValue(); });
}
std::string TContextInterfaceImplementation::PopName() {
  return Pop<TSLIdent, std::string>("PopName", "TSLIdent", [](TSLIdent& v) { return v.GetName(); });
}

namespace {
template <class T>
bool TopIs(TSLContextImplementation& context) {
  auto& operands = context.OperandStack();
  return operands.Count() > 0 && SLCast<T>(operands.Peek(0)) != nullptr;
}
}  // namespace

bool TContextInterfaceImplementation::TopIsInteger() { return TopIs<TSLLongint>(context_); }
bool TContextInterfaceImplementation::TopIsReal() { return TopIs<TSLDouble>(context_); }
bool TContextInterfaceImplementation::TopIsString() { return TopIs<TSLString>(context_); }
bool TContextInterfaceImplementation::TopIsBoolean() { return TopIs<TSLBoolean>(context_); }
void TContextInterfaceImplementation::Wait(int64_t timeoutMs) { context_.Wait(timeoutMs); }
void TContextInterfaceImplementation::Continue(intptr_t argument) { context_.Continue(argument); }

void TContextInterfaceImplementation::ExecuteName(std::string name) {
  context_.PushTokenizer(new TSLObjectTokenizer(false, new TSLIdent(false, std::move(name), true)));
}

void TContextInterfaceImplementation::PushObject(TSLObject* object) { context_.OperandStack().Push(object); }

TSLObject* TContextInterfaceImplementation::TopObject() {
  if (context_.OperandStack().Count() == 0)
    throw Exception("TContextInterfaceImplementation.TopObject: the operand stack is empty");
  return context_.OperandStack().Peek(0);
}

void TContextInterfaceImplementation::DropTop() { context_.OperandStack().Pop(false); }
TSLContext& TContextInterfaceImplementation::Context() { return context_; }

// TSLContextImplementation

TSLContextImplementation::TSLContextImplementation(bool autoRelease)
    : TSLContext(autoRelease),
      operands_(new TSLStack(false), TContextStackInterface::Role::kValues, kMaxOperandDepth),
      execution_(new TSLStack(false), TContextStackInterface::Role::kExecution),
      dictionaries_(new TSLStack(false), TContextStackInterface::Role::kDictionaries, kMaxDictionaryDepth),
      namespaces_(new TSLDictionary(false)),
      interface_(*this) {
  // A context made where an old one was must not find the old one's
  // remembered resolutions valid.
  slnames::Changed();
  spareBlockTokenizers_.reserve(kSpareBlockTokenizers);
}

int64_t TSLContextImplementation::HandleOf(TSLObject* object) {
  const auto found = handleOf_.find(object);
  if (found != handleOf_.end()) return found->second;
  handles_.emplace_back(object);
  const auto handle = static_cast<int64_t>(handles_.size());
  handleOf_.emplace(object, handle);
  return handle;
}

TSLObject* TSLContextImplementation::ObjectOfHandle(int64_t handle) const {
  if (handle < 1 || handle > static_cast<int64_t>(handles_.size())) return nullptr;
  return handles_[static_cast<size_t>(handle - 1)].get();
}

TSLContextImplementation::~TSLContextImplementation() {
  slnames::Changed();
  handleOf_.clear();
  handles_.clear();
  // Tokenizers first: they may still hold local dictionaries and operands.
  execution_.Clear();
  for (TSLBlockTokenizer* spare : spareBlockTokenizers_) spare->Release();
  spareBlockTokenizers_.clear();
  operands_.Clear();
  dictionaries_.Clear();
}

void TSLContextImplementation::PushTokenizer(TSLTokenizer* tokenizer) {
  if (execution_.Count() >= kMaxExecutionDepth) {
    TSLRef<TSLTokenizer> hold(tokenizer);  // a new one goes
    throw Exception("TSLContextImplementation.PushTokenizer: execution stack overflow (more than " +
                    std::to_string(kMaxExecutionDepth) + " nested blocks, loops or procedure calls)");
  }
  execution_.Push(tokenizer);
}

int32_t TSLContextImplementation::GetPhase() const {
  TSLTokenizer* top = TopTokenizer();
  return top ? top->GetPhase() : 0;
}

void TSLContextImplementation::SetPhase(int32_t phase) {
  TSLTokenizer* top = TopTokenizer();
  if (top == nullptr) throw Exception("TSLContextImplementation.SetPhase: the execution stack is empty");
  top->SetPhase(phase);
}

TSLDictionary& TSLContextImplementation::CurrentDictionary() const {
  if (dictionaries_.Count() == 0) throw Exception("TSLContextImplementation: the dictionary stack is empty");
  return *static_cast<TSLDictionary*>(dictionaries_.Stack()->GetObjAtIndex(0));
}

TSLResolved TSLContextImplementation::Resolve(std::string_view name) const {
  TSLResolved result;
  TSLNamedCollection* chosen = nullptr;
  const size_t colon = name.find(':');
  if (colon != std::string_view::npos) {
    const std::string_view space = name.substr(0, colon);
    TSLObject* found = namespaces_->NameExists(space) ? namespaces_->GetObjWithName(space) : nullptr;
    chosen = SLCast<TSLDictionary>(found);
    if (chosen == nullptr) {
      result.namespaceMissing = true;
      result.namespaceName = std::string(space);
      return result;
    }
    name.remove_prefix(colon + 1);
  }
  for (;;) {
    const size_t dot = name.find('.');
    const std::string_view head = name.substr(0, dot);
    TSLObject* found = nullptr;
    bool present = false;
    TSLNamedCollection* where = chosen;
    // Every executed name comes through here: one search per dictionary,
    // not a test for the name and a second search for its object.
    if (chosen != nullptr) {
      const int at = chosen->IndexOfName(head);
      present = at >= 0;
      if (present) found = chosen->GetObjAtIndex(at);
    } else {
      TSLStack* stack = dictionaries_.Stack();
      const int count = stack->GetCount();
      for (int i = 0; i < count && !present; ++i) {
        auto* dictionary = static_cast<TSLNamedCollection*>(stack->GetObjAtIndex(i));
        const int at = dictionary->IndexOfName(head);
        if (at >= 0) {
          present = true;
          found = dictionary->GetObjAtIndex(at);
          where = dictionary;
        }
      }
      if (!present && count > 0) where = static_cast<TSLNamedCollection*>(stack->GetObjAtIndex(0));
    }
    if (dot == std::string_view::npos) {
      result.found = present;
      result.object = found;
      result.dictionary = where;
      result.lastSegment = std::string(head);
      return result;
    }
    chosen = SLCast<TSLDictionary>(found);
    if (chosen == nullptr) return result;
    name.remove_prefix(dot + 1);
  }
}

TSLObject* TSLContextImplementation::Lookup(std::string_view name) {
  TSLResolved resolved = Resolve(name);
  if (!resolved.found) throw Exception("object with name '" + std::string(name) + "' not found");
  return resolved.object;
}

void TSLContextImplementation::PushDictionary(TSLDictionary* dictionary) { dictionaries_.Push(dictionary); }

void TSLContextImplementation::PushNamedDictionary(std::string_view name, TSLDictionary* dictionary) {
  TSLRef<TSLDictionary> hold(dictionary);
  namespaces_->AddObject(name, dictionary);
  dictionaries_.Push(dictionary);
}

void TSLContextImplementation::DefineNamespace(std::string_view name, TSLObject* object) {
  namespaces_->AddObject(name, object);
}

void TSLContextImplementation::PushBlock(TSLBlock* block) {
  if (state_ != csIdle && state_ != csFinished) throw Exception("PushBlock is only allowed in finished or idle state");
  if (auto* procedure = SLCast<TSLProcedure>(block))
    PushTokenizer(new TSLProcTokenizer(false, procedure));
  else
    PushTokenizer(new TSLBlockTokenizer(false, block));
  state_ = csRunning;
}

void TSLContextImplementation::PushBlockTokenizer(TSLBlock& block) {
  // An empty block has nothing to run (a conditional's empty branch).
  if (block.HasKind(kSLKindBlock) && block.Entries().empty()) return;
  TSLStack& execution = *execution_.Stack();
  if (spareBlockTokenizers_.empty() || execution.GetCount() >= kMaxExecutionDepth) {
    auto* tokenizer = new TSLBlockTokenizer(false, &block);
    tokenizer->SetReusable();
    PushTokenizer(tokenizer);
    return;
  }
  // As PushTokenizer does it, with the spare list's reference handed to the
  // execution stack.
  TSLBlockTokenizer* spare = spareBlockTokenizers_.back();
  spare->SetBlock(&block);
  if (execution.GetCount() > 0) static_cast<TSLTokenizer*>(execution.At(0))->Pin();
  execution.PushOwned(spare);
  spareBlockTokenizers_.pop_back();
}

void TSLContextImplementation::PushProcedureTokenizer(TSLProcedure& procedure) {
  PushTokenizer(new TSLProcTokenizer(false, &procedure));
}

void TSLContextImplementation::Wait(int64_t timeoutMs) {
  if (state_ == csWaiting) throw Exception("wait called while in wait state");
  // A negative timeout would turn into a poll wait that ends the script.
  waitTimeout_ = timeoutMs < 0 ? 0 : timeoutMs;
  state_ = csWaiting;
}

void TSLContextImplementation::Continue(intptr_t argument) {
  if (state_ != csWaiting) throw Exception("continue called while not in wait state");
  state_ = csContinued;
  if (onContinue_) onContinue_(*this, argument);
}

void TSLContextImplementation::Resume(intptr_t argument) {
  if (state_ != csWaiting) throw Exception("resume called while not in wait state");
  state_ = csContinued;
  if (onResume_) onResume_(*this, argument);
}

void TSLContextImplementation::ResumeFromBreakpoint() {
  if (state_ != csBreakpoint) throw Exception("resume called while not in wait state");
  state_ = csRunning;
}

void TSLContextImplementation::ClearError() {
  inError_ = false;
  errorLocation_.reset();
}

void TSLContextImplementation::Step() {
  TSLTokenizer* top = TopTokenizer();
  if (top == nullptr || !top->HasCurrent()) return;
  TSLObject* current = top->Current();
  if (top->ExecuteFlag()) {
    ExecuteCurrent(top, current);
    return;
  }
  TSLStack& operands = *operands_.Stack();
  if (operands.GetCount() >= kMaxOperandDepth) {
    OperandOverflow();
    return;
  }
  operands.Push(current);
}

void TSLContextImplementation::OperandOverflow() {
  HandleHostError("operand stack overflow (more than " + std::to_string(kMaxOperandDepth) + " operands)");
}

template <class Body>
void TSLContextImplementation::RunGuarded(Body&& body) {
  try {
    body();
  } catch (const ESLRuntimeError&) {
    // The run ends; its error location may still be read from the top.
    PinTop();
    throw;
  } catch (const ESLScriptError& e) {
    RaiseMessage(e.what());
  } catch (const std::exception& e) {
    HandleHostError(e.what());
  }
}

void TSLContextImplementation::Failed() {
  RunGuarded([] { throw; });
}

void TSLContextImplementation::RunKeepingCaller(TSLBuiltinProcedure& procedure) {
  try {
    procedure.ExecuteIn(*this);
  } catch (...) {
    Failed();
  }
  if (state_ != csRunning) PinTop();
}

bool TSLContextImplementation::RunInline(const TSLBuiltinProcedure& procedure, TSLStack& operands) {
  using Op = TSLInlineOp;
  const Op op = procedure.InlineOp();
  const std::vector<TSLObject*>& entries = operands.Entries();
  const size_t count = entries.size();
  if (op == Op::kPop || op == Op::kDup) {
    if (count < static_cast<size_t>(slops::OperandsOf(op))) return false;
    if (op == Op::kPop) {
      operands.DropTop();
      return true;
    }
    TSLObject* top = entries[count - 1];
    if (top == nullptr || !top->HasKind(kSLKindLongint) || count >= static_cast<size_t>(kMaxOperandDepth)) return false;
    operands.Push(TSLLongint::New(static_cast<TSLLongint*>(top)->GetInteger()));
    return true;
  }
  // exch and the integer built-ins below take two.
  if (count < static_cast<size_t>(slops::OperandsOf(Op::kExch))) return false;
  if (op == Op::kExch) {
    operands.ExchangeTop();
    return true;
  }
  const bool arithmetic = slops::IsInlineArithmetic(op);
  if (!arithmetic && !slops::IsInlineOrder(op)) return false;
  TSLObject* right = entries[count - 1];
  TSLObject* left = entries[count - 2];
  if (right == nullptr || left == nullptr || !right->HasKind(kSLKindLongint) || !left->HasKind(kSLKindLongint))
    return false;
  const int64_t a = static_cast<TSLLongint*>(left)->GetInteger();
  const int64_t b = static_cast<TSLLongint*>(right)->GetInteger();
  if (arithmetic)
    slops::ReplaceInt(operands, 2, slops::InlineArithmetic(op, a, b));
  else
    slops::ReplaceBool(operands, 2, slops::InlineOrder(op, a, b));
  return true;
}

void TSLContextImplementation::ExecuteCurrent(TSLTokenizer* top, TSLObject* current) {
  // A block only puts its tokenizer on the stack, and pushing a tokenizer
  // pins the token of the one below: nothing to hold here.
  if (current->HasKind(kSLKindBlock)) {
    RunGuarded([&] {
      if (current->HasKind(kSLKindProcedure))
        PushProcedureTokenizer(*static_cast<TSLProcedure*>(current));
      else
        PushBlockTokenizer(*static_cast<TSLBlock*>(current));
    });
    return;
  }
  if (current->HasKind(kSLKindBuiltinProcedure)) {
    auto* procedure = static_cast<TSLBuiltinProcedure*>(current);
    if (procedure->KeepsItsCaller()) {
      RunKeepingCaller(*procedure);
      return;
    }
  }
  // Anything else may take the last holders of the object and of the raw
  // token away while it runs (its tokenizer popped, its name undefined, its
  // block changed), and the error location is read from the raw token.
  TSLObject* raw = top->RawToken();
  TSLRef<TSLObject> holdObject(current);
  TSLRef<TSLObject> holdRaw(raw != current ? raw : nullptr);
  RunGuarded([&] {
    if (current->HasKind(kSLKindBuiltinProcedure))
      static_cast<TSLBuiltinProcedure*>(current)->ExecuteIn(*this);
    else
      current->Execute(*this);
  });
  // Past this step the token on top is used again when the run stops here
  // or a multi-step procedure runs once more: pinned while still held.
  if (state_ != csRunning) {
    PinTop();
  } else if (TSLTokenizer* now = TopTokenizer(); now != nullptr && now->GetPhase() != 0) {
    now->Pin();
  }
}

TSLContextImplementation::TFetched TSLContextImplementation::FetchFrom(TSLTokenizer* top) {
  try {
    return top->Fetch(*this) ? TFetched::kToken : TFetched::kEnded;
  } catch (...) {
    Failed();
    return TFetched::kRaised;
  }
}

int TSLContextImplementation::RunAhead(TSLStack& operands, int budget) {
  using Op = TSLInlineOp;
  TSLQuickOperands quick(operands);
  int done = 0;
  TSLStack& execution = *execution_.Stack();
  TSLTokenizer* top = TopTokenizer();
  while (top != nullptr && done < budget) {
    TSLObject* const* next = nullptr;
    TSLObject* const* end = nullptr;
    if (!top->OrderedAhead(next, end)) {
      if (top->NextOrderedPass()) continue;
      if (!top->AtOrderedEnd()) return done;
      // As the fetch that finds it ended.
      top->Ended();
      PopEnded(top);
      top = TopTokenizer();
      continue;
    }
    // The elements stay in place: nothing here changes the code array, or
    // runs what could. A breakpoint set meanwhile (by another thread) is
    // seen at the end of the stretch.
    TSLObject* const* at = next;
    TSLTokenizer* called = nullptr;
    // Calls block from the element at, which runs as a fetch would have
    // made it current; operands (if and ifelse's, held here) go once the
    // block's tokenizer holds it. False when the call failed: its error is
    // raised in the script as the procedure's would be, and the stretch ends.
    const auto call = [&](TSLObject* token, TSLObject* found, TSLBlock& block, int operands) {
      top->FetchedAhead(static_cast<int>(at - next) + 1, token, found);
      called = top;
      try {
        PushBlockTokenizer(block);
      } catch (...) {
        quick.Drop(operands);
        quick.Flush();
        Failed();
        return false;
      }
      quick.Drop(operands);
      return true;
    };
    // Pushes object unless the operand stack is at its limit.
    const auto push = [&](TSLObject* object) {
      if (quick.Depth() >= kMaxOperandDepth) return false;
      if (quick.Full()) quick.Flush();
      quick.PushObject(object);
      return true;
    };
    for (; at != end && done < budget; ++at) {
      TSLObject* token = *at;
      if (token == nullptr) break;
      if (token->HasKind(kSLKindIdent) && static_cast<const TSLIdent*>(token)->TSLIdent::IsExecutable()) {
        // As Fetch resolves it, but only a remembered resolution will do.
        TSLObject* found = nullptr;
        if (!static_cast<const TSLIdent*>(token)->RememberedResolution(this, found) || found == nullptr) break;
        TSLBlock* block = nullptr;
        if (found->HasKind(kSLKindBuiltinProcedure)) {
          const Op op = static_cast<TSLBuiltinProcedure*>(found)->InlineOp();
          if (op == Op::kIf || op == Op::kIfElse) {
            const int operands = slops::OperandsOf(op);
            if (!quick.Choose(op == Op::kIfElse, block)) break;
            if (block == nullptr || block->Entries().empty()) {
              quick.Drop(operands);
            } else {
              if (execution.GetCount() >= kMaxExecutionDepth) break;
              if (!call(token, found, *block, operands)) return done;
            }
          } else {
            if (op == Op::kDup) {
              if (quick.Depth() >= kMaxOperandDepth) break;
              if (quick.Full()) quick.Flush();
            }
            if (!quick.Run(op)) break;
          }
        } else if (found->HasKind(kSLKindBlock) && !found->HasKind(kSLKindProcedure)) {
          // A block called by its name.
          if (execution.GetCount() >= kMaxExecutionDepth) break;
          if (!call(token, found, *static_cast<TSLBlock*>(found), 0)) return done;
        } else if (!found->HasAnyKind(kSLKindBlock | kSLKindInternalProcedure)) {
          // A name for a value, which Fetch makes a literal.
          if (!push(found)) break;
        } else {
          break;
        }
      } else {
        // The literals Fetch decides on without a virtual call.
        if (!token->HasAnyKind(kSLKindLongint | kSLKindDouble | kSLKindIdent) &&
            !(token->HasKind(kSLKindArray) && !static_cast<const TSLArray*>(token)->TSLArray::IsExecutable()))
          break;
        if (!push(token)) break;
      }
      ++done;
      if (called != nullptr) {
        ++at;
        break;
      }
    }
    if (called == nullptr) top->SkipOrdered(static_cast<int>(at - next));
    if ((called == nullptr && at != end) || TDbgInfo::AnyBreakpoint()) return done;
    top = TopTokenizer();
  }
  return done;
}

TSLTokenizer* TSLContextImplementation::FetchNext(TAhead* ahead) {
  for (;;) {
    TSLTokenizer* top = TopTokenizer();
    if (ahead != nullptr && top != nullptr && top->HasOrderedCode()) {
      ahead->done += RunAhead(ahead->operands, ahead->limit - ahead->done);
      top = TopTokenizer();
    }
    if (top == nullptr) {
      state_ = csFinished;
      return nullptr;
    }
    const TFetched fetched = FetchFrom(top);
    if (fetched == TFetched::kToken) return top;
    if (fetched == TFetched::kEnded) PopEnded(top);
  }
}

void TSLContextImplementation::PopEnded(TSLTokenizer* top) {
  // A plain block tokenizer nothing else holds is kept for the next
  // block: calling a block then costs no allocation.
  if (top->GetKind() == TSLTokenizer::Kind::kBlock && top->GetRefCount() == 1 &&
      static_cast<TSLBlockTokenizer*>(top)->Reusable() && spareBlockTokenizers_.size() < kSpareBlockTokenizers) {
    // The execution stack's reference becomes the spare list's (which has
    // its room reserved, so nothing can fail in between).
    auto* spare = static_cast<TSLBlockTokenizer*>(execution_.Stack()->TakeTop());
    spare->SetBlock(nullptr);
    spareBlockTokenizers_.push_back(spare);
    return;
  }
  execution_.Pop(false);
}

void TSLContextImplementation::Advance() {
  // A continued context keeps its current token until the wait is over.
  if (state_ != csContinued) FetchNext();
  PinTop();
}

void TSLContextImplementation::RunSteps(int count) {
  const int limit = count * kQuickStepsPerStep;
  int done = 0;
  try {
    TSLStack& operands = *operands_.Stack();
    TAhead ahead{operands, done, limit};
    // The tokenizer on top, carried from each fetch to the next step:
    // nothing runs in between.
    TSLTokenizer* top = TopTokenizer();
    while (done < limit && state_ == csRunning) {
      done += kQuickStepsPerStep;
      TSLObject* current = top != nullptr && top->HasCurrent() ? top->Current() : nullptr;
      if (current != nullptr && !top->ExecuteFlag() && operands.GetCount() < kMaxOperandDepth) {
        // A literal, as Step pushes it.
        operands.Push(current);
      } else if (current != nullptr && top->ExecuteFlag() && current->HasKind(kSLKindBuiltinProcedure) &&
                 static_cast<TSLBuiltinProcedure*>(current)->KeepsItsCaller()) {
        // The commonest executed token, as ExecuteCurrent runs it.
        auto* procedure = static_cast<TSLBuiltinProcedure*>(current);
        if (!RunInline(*procedure, operands)) RunKeepingCaller(*procedure);
      } else if (current != nullptr && top->ExecuteFlag() && current->HasKind(kSLKindBlock) &&
                 !current->HasKind(kSLKindProcedure)) {
        // A block called by its name, as ExecuteCurrent runs it.
        try {
          PushBlockTokenizer(*static_cast<TSLBlock*>(current));
        } catch (...) {
          Failed();
        }
      } else {
        Step();
      }
      if (state_ != csRunning) break;
      // One place that fetches, so that the fetch is inlined once.
      top = FetchNext(&ahead);
      if (TDbgInfo::AnyBreakpoint()) break;
    }
  } catch (...) {
    PinTop();
    throw;
  }
  PinTop();
}

void TSLContextImplementation::FinishContinue() {
  TSLTokenizer* top = TopTokenizer();
  if (top != nullptr && top->GetPhase() != 0 && top->HasCurrent() && top->ExecuteFlag()) {
    TSLRef<TSLObject> holdObject(top->Current());
    TSLRef<TSLTokenizer> holdTokenizer(top);
    try {
      top->Current()->Execute(*this);
    } catch (const ESLRuntimeError&) {
      throw;
    } catch (const ESLScriptError& e) {
      if (state_ != csContinued) throw;
      state_ = csRunning;
      RaiseMessage(e.what());
    } catch (const std::exception& e) {
      if (state_ != csContinued) throw;
      state_ = csRunning;
      HandleHostError(e.what());
    }
  }
  if (state_ == csContinued) {
    state_ = csRunning;
    if (TSLTokenizer* now = TopTokenizer()) now->ClearCurrent();
  }
}

void TSLContextImplementation::HandleHostError(const std::string& message) {
  if (inError_) throw ESLRuntimeError(message);
  inError_ = true;
  // A tokenizer that failed before its first token (a procedure call short
  // of operands) fails where the one below it called it.
  TSLStack& execution = *execution_.Stack();
  TSLObject* location = nullptr;
  for (int i = 0; i < execution.GetCount() && location == nullptr; ++i)
    location = static_cast<TSLTokenizer*>(execution.At(i))->RawToken();
  errorLocation_.reset(location);
  RaiseMessage(message);
}

void TSLContextImplementation::RaiseMessage(const std::string& message) {
  auto* exception = new TSLDictionary(false);
  TSLRef<TSLObject> hold(exception);
  exception->AddObject("Msg", new TSLString(false, message));
  Raise(std::move(hold));
}

void TSLContextImplementation::RaiseTop() {
  TSLRef<TSLObject> exception(operands_.Peek(0));
  operands_.Pop(false);
  Raise(std::move(exception));
}

void TSLContextImplementation::PopTokenizerUnwinding() {
  TSLTokenizer* top = TopTokenizer();
  if (top->GetKind() == TSLTokenizer::Kind::kProc) {
    auto* call = static_cast<TSLProcTokenizer*>(top);
    if (call->Started()) dictionaries_.CutTo(call->DictionaryDepth());
  }
  execution_.Pop(false);
}

void TSLContextImplementation::Raise(TSLRef<TSLObject> exception) {
  TSLTokenizer* top = TopTokenizer();
  if (!inError_ && top != nullptr) {
    // A raise without a place in the text (the one after a finally block)
    // keeps the location it had.
    TSLObject* raw = top->RawToken();
    if (!errorLocation_ || (raw != nullptr && raw->GetDbgInfo() != nullptr)) errorLocation_.reset(raw);
  }
  TSLTryTokenizer* handler = nullptr;
  while (TSLTokenizer* tokenizer = TopTokenizer()) {
    if (tokenizer->GetKind() == TSLTokenizer::Kind::kTry) {
      handler = static_cast<TSLTryTokenizer*>(tokenizer);
      break;
    }
    execution_.Pop(false);
  }
  if (handler == nullptr) {
    std::string message = "exception object is not a dictionary";
    if (auto* dictionary = SLCast<TSLDictionary>(exception.get())) {
      if (dictionary->NameExists("Msg")) {
        if (auto* text = SLCast<TSLString>(dictionary->GetObjWithName("Msg"))) message = text->GetText();
      }
    } else if (auto* text = SLCast<TSLString>(exception.get())) {
      message = text->GetText();
    }
    throw ESLRuntimeError(message);
  }
  operands_.CutTo(handler->OperandDepth());
  dictionaries_.CutTo(handler->DictionaryDepth());
  execution_.Pop(false);
  TSLTokenizer* next = TopTokenizer();
  if (next == nullptr) return;
  // Once a handler has the exception, the error is handled: a later host
  // error is caught again (not only the first of a run), and names its own
  // location.
  if (next->GetKind() == TSLTokenizer::Kind::kExcept) {
    static_cast<TSLExceptTokenizer*>(next)->Activate();
    operands_.Push(exception.get());
    ClearError();
  } else if (next->GetKind() == TSLTokenizer::Kind::kFinally) {
    static_cast<TSLFinallyTokenizer*>(next)->SetPending(exception.get());
    // The location stays for the raise that follows the finally block.
    inError_ = false;
  }
}

TSLObject* TSLContextImplementation::ErrorToken() const {
  if (errorLocation_) return errorLocation_.get();
  TSLTokenizer* top = TopTokenizer();
  return top ? top->RawToken() : nullptr;
}

std::string TSLContextImplementation::FormatRuntimeError(const std::string& message) const {
  TSLObject* token = ErrorToken();
  TDbgInfo* info = token ? token->GetDbgInfo() : nullptr;
  if (info == nullptr) return "Runtime error: " + message;
  std::string source = scriptName_;
  const uint16_t id = info->GetStorageID();
  if (id != 0 && storage_ != nullptr) {
    try {
      source = storage_->IDs().GetIDInfo(id);
    } catch (const std::exception&) {
      // A deleted ID: fall back to the script's own name.
    }
  }
  const size_t slash = source.find_last_of("/\\");
  if (slash != std::string::npos) source.erase(0, slash + 1);
  return "[" + source + ", " + std::to_string(info->GetTokLine()) + "] Runtime error: " + message;
}
