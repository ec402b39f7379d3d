/*
 * Implements the token sources of the execution stack: each GetNextToken hands out one token per
 * call and answers false once done. Block and loop tokenizers read their code arrays by position.
 * The procedure tokenizer binds parameters and results around its body, and the finally tokenizer
 * raises a pending exception again once its block is spent. For and forall loops yield a pass
 * value or element before each pass of the body.
 */
#include "script/SLTokenizers.h"

#include <string>

#include "runtime/Exception.h"
#include "script/SLContextImpl.h"
#include "script/SLInternalProcedure.h"
#include "script/Scalars.h"

bool SLOtherElementAt(const TSLArray& array, int position, TSLObject*& token) {
  if (position >= array.GetCount()) return false;
  token = array.GetObjAtIndex(position);
  return true;
}

// TSLTokenizer

bool TSLTokenizer::GetNextToken(TSLContextImplementation&, TSLObject*&) { NotImplemented("GetNextToken"); }

void TSLTokenizer::FetchName(TSLContextImplementation& context, const TSLIdent& ident) {
  // Clear first: a failed lookup must not leave the previous token to run.
  current_ = nullptr;
  execute_ = false;
  const TSLIdent::TResolutionStamp stamp = ident.ResolutionStamp();
  TSLObject* found = context.Lookup(ident.GetName());
  ident.RememberResolution(&context, stamp, found);
  current_ = found;
  // Only blocks and internal procedures are executed; any other found object, like a failed
  // lookup, leaves execute_ false.
  execute_ = found != nullptr && found->HasAnyKind(kSLKindBlock | kSLKindInternalProcedure);
}

// TSLObjectTokenizer

bool TSLObjectTokenizer::GetNextToken(TSLContextImplementation&, TSLObject*& token) {
  if (!pending_) return false;
  pending_ = false;
  token = object_.get();
  return true;
}

// TSLBlockTokenizer

void TSLBlockTokenizer::NotInitialized() const {
  throw Exception(std::string(ClassName()) + ".GetNextToken: ProcTokenizer not initialized");
}

bool TSLBlockTokenizer::GetNextToken(TSLContextImplementation&, TSLObject*& token) { return NextElement(token); }

bool TSLExceptTokenizer::GetNextToken(TSLContextImplementation&, TSLObject*& token) {
  // Until Activate is called the handler yields nothing, so a try that ends normally passes over
  // it.
  return active_ && NextElement(token);
}

bool TSLFinallyTokenizer::GetNextToken(TSLContextImplementation& context, TSLObject*& token) {
  // Once done, later calls answer false without raising the exception a second time.
  if (mode_ == kDone) return false;
  if (NextElement(token)) return true;
  if (mode_ == kExceptionPending) {
    // Raise the exception again once this tokenizer is gone: the object goes
    // back on the operand stack and "raise" is placed right below us.
    context.OperandStack().Push(pending_.get());
    pending_.reset();
    auto* raise = new TSLObjectTokenizer(false, new TSLIdent(false, "raise", true));
    context.ExecutionStack().InsertAt(0, raise);
  }
  mode_ = kDone;
  return false;
}

// TSLProcTokenizer

TSLProcTokenizer::TSLProcTokenizer(bool autoRelease, TSLArray* procedure)
    : TSLTokenizer(autoRelease, Kind::kProc), procedure_(procedure) {
  // Element 0 is the parameter array, the last element the result array, and those between the
  // body, so a count of 2 is an empty body.
  const int count = procedure->GetCount();
  if (count == 0 || SLCast<TSLArray>(procedure->GetObjAtIndex(0)) == nullptr)
    throw Exception(std::string(ClassName()) + ".Init: Invalid Procedure(first object is not of type TSLArray)");
  if (SLCast<TSLArray>(procedure->GetObjAtIndex(count - 1)) == nullptr)
    throw Exception(std::string(ClassName()) + ".Init: Invalid Procedure(last object is not of type TSLArray)");
}

namespace {

const std::string& NameOf(TSLObject* object, const char* owner, const char* role) {
  auto* ident = SLCast<TSLIdent>(object);
  if (ident == nullptr)
    throw Exception(std::string(owner) + ".GetNextToken: " + role + " names must be identifiers, found " +
                    SLClassName(object));
  return ident->GetName();
}

}  // namespace

bool TSLProcTokenizer::GetNextToken(TSLContextImplementation& context, TSLObject*& token) {
  const int count = procedure_->GetCount();
  if (position_ < 0) {
    auto& operands = context.OperandStack();
    auto* parameters = static_cast<TSLArray*>(procedure_->GetObjAtIndex(0));
    const int wanted = parameters->GetCount();
    if (operands.Count() < wanted)
      throw Exception(std::string(ClassName()) + ".GetNextToken: procedure needs " + std::to_string(wanted) +
                      " operands, the stack holds " + std::to_string(operands.Count()));
    // Taken before the local dictionary goes on, so cutting back to it at the end removes that
    // dictionary and any the body pushed.
    dictionaryDepth_ = context.DictionaryStack().Count();
    local_.reset(new TSLDictionary(false));
    TSLDictionary* local = local_.get();
    context.PushDictionary(local);
    position_ = 0;  // from here on the local dictionary is ours to remove
    // Parameters are bound from the last down, the top operand to the last name: parameters [a b]
    // with 1 2 on top give a = 1 and b = 2.
    for (int i = wanted - 1; i >= 0; --i) {
      local->AddObject(NameOf(parameters->GetObjAtIndex(i), ClassName(), "parameter"), operands.Peek(0));
      operands.Pop(false);
    }
    // Recorded after the parameters are taken, so whatever the body leaves above it is cut before
    // the results go on.
    operandDepth_ = operands.Count();
  }
  // Body elements are indices 1 to count-2: with count 4 the calls yield elements 1 and 2, and the
  // third call ends the procedure.
  if (position_ + 1 < count - 1) {
    ++position_;
    token = procedure_->GetObjAtIndex(position_);
    return true;
  }
  // position_ == count marks a call already ended, so the results are pushed only once.
  if (position_ == count) return false;
  position_ = count;
  auto& operands = context.OperandStack();
  context.OperandStack().CutTo(operandDepth_);
  TSLDictionary* local = local_.get();
  auto* results = static_cast<TSLArray*>(procedure_->GetObjAtIndex(count - 1));
  for (int i = 0; i < results->GetCount(); ++i)
    operands.Push(local->GetObjWithName(NameOf(results->GetObjAtIndex(i), ClassName(), "result")));
  context.DictionaryStack().CutTo(dictionaryDepth_);
  return false;
}

void TSLProcTokenizer::MoveToEnd() {
  // Puts position_ on the last body index, so the next GetNextToken goes straight to the result
  // step; a call not yet started or already ended is left as it is.
  if (position_ >= 0 && position_ < procedure_->GetCount()) position_ = procedure_->GetCount() - 2;
}

// Loops

namespace {

// Executable and harmless: what an empty loop body yields per pass.
class TSLEmptyPass : public TSLInternalProcedure {
 public:
  TSLEmptyPass() : TSLInternalProcedure(false) {}
  const char* ClassName() const override { return "TSLEmptyPass"; }
  void Execute(TSLContext&) override {}
};

}  // namespace

TSLObject* TSLLoopTokenizer::EmptyPass() {
  // Made on first need and kept for the tokenizer's life, so each pass of an empty endless loop
  // yields the same object.
  if (!emptyPass_) emptyPass_.reset(new TSLEmptyPass());
  return emptyPass_.get();
}

bool TSLRepeatTokenizer::GetNextToken(TSLContextImplementation&, TSLObject*& token) {
  // The next pass of a plain block starts in NextToken; here a body that
  // is no plain block, an empty one, or the end.
  int64_t& remaining = orderedPasses_;
  while (remaining != 0) {
    if (SLElementAt(*block_, orderedPosition_ + 1, token)) {
      ++orderedPosition_;
      return true;
    }
    if (orderedPosition_ < 0) {
      // An empty body (also one emptied while the loop ran).
      if (remaining != -1) return false;
      token = EmptyPass();
      return true;
    }
    orderedPosition_ = -1;
    if (remaining > 0) --remaining;
  }
  SetOrderedCode(nullptr);
  return false;
}

TSLForTokenizer::TSLForTokenizer(bool autoRelease, TSLArray* body, int64_t start, int64_t step, int64_t limit)
    : TSLLoopTokenizer(autoRelease), body_(body), real_(false), intCurrent_(start), intStep_(step), intLimit_(limit) {}

TSLForTokenizer::TSLForTokenizer(bool autoRelease, TSLArray* body, double start, double step, double limit)
    : TSLLoopTokenizer(autoRelease), body_(body), real_(true), realCurrent_(start), realStep_(step), realLimit_(limit) {}

bool TSLForTokenizer::Ended() const {
  // The limit is inclusive and a zero step never ends: start 1, step 1, limit 3 gives passes with
  // 1, 2 and 3.
  if (real_) return (realStep_ > 0 && realCurrent_ > realLimit_) || (realStep_ < 0 && realCurrent_ < realLimit_);
  return (intStep_ > 0 && intCurrent_ > intLimit_) || (intStep_ < 0 && intCurrent_ < intLimit_);
}

bool TSLForTokenizer::GetNextToken(TSLContextImplementation&, TSLObject*& token) {
  for (;;) {
    if (!valueYielded_) {
      if (Ended()) return false;
      valueYielded_ = true;
      position_ = -1;
      // The last pass's value, when nothing but this tokenizer holds it any
      // more, takes the new value: one object for the whole loop.
      if (value_ && value_->GetRefCount() == 1) {
        if (real_)
          static_cast<TSLDouble*>(value_.get())->SetReal(realCurrent_);
        else
          static_cast<TSLLongint*>(value_.get())->SetInteger(intCurrent_);
      } else {
        value_.reset(real_ ? static_cast<TSLObject*>(TSLDouble::New(realCurrent_))
                           : static_cast<TSLObject*>(TSLLongint::New(intCurrent_)));
      }
      token = value_.get();
      return true;
    }
    if (SLElementAt(*body_, position_ + 1, token)) {
      ++position_;
      return true;
    }
    valueYielded_ = false;
    if (real_) {
      // Reals have no wrap check; Ended alone stops them.
      realCurrent_ += realStep_;
    } else {
      const int64_t before = intCurrent_;
      // Adding as unsigned avoids signed overflow: with start INT64_MAX - 1, step 2 and limit
      // INT64_MAX the sum wraps negative, below before, and the loop ends.
      intCurrent_ = static_cast<int64_t>(static_cast<uint64_t>(intCurrent_) + static_cast<uint64_t>(intStep_));
      // A pass that wrapped round the 64-bit range would start over: the
      // loop has run past its limit.
      if ((intStep_ > 0 && intCurrent_ < before) || (intStep_ < 0 && intCurrent_ > before)) return false;
    }
  }
}

bool TSLForallTokenizer::GetNextToken(TSLContextImplementation&, TSLObject*& token) {
  for (;;) {
    if (!elementYielded_) {
      // The count is read before each pass, so a collection that grows or shrinks while the loop
      // runs changes where it stops.
      if (index_ >= collection_->GetCount()) return false;
      elementYielded_ = true;
      position_ = -1;
      // A named collection yields each name as an identifier and any other collection the element
      // itself; element_ holds either until the next pass.
      if (TSLNamedCollection* named = collection_->AsNamedCollection())
        element_.reset(new TSLIdent(false, named->GetNameAtIndex(index_)));
      else
        element_.reset(collection_->GetObjAtIndex(index_));
      token = element_.get();
      return true;
    }
    if (SLElementAt(*body_, position_ + 1, token)) {
      ++position_;
      return true;
    }
    elementYielded_ = false;
    ++index_;
  }
}
