/*
 * Implements conversion, encoding, copying, assignment and equality for the scalar value classes,
 * and keeps dead integers, reals and booleans per thread so that New can hand them out again.
 * Recycle passes an object to slrecycle::Keep only when it has no debug information and is not a
 * constant; NewScalar later draws from those lists. ArmCleanup creates one thread-local object
 * whose destructor, at thread exit, closes each kept list and deletes what is left in it. Numeric
 * text goes through sltext parsing and range checks, and failures raise EConvertError.
 */
#include "script/Scalars.h"

#include <charconv>
#include <cmath>

#include "script/EncoderInterface.h"
#include "script/NumberText.h"
#include "script/ScriptErrors.h"

namespace {

// Casts source to the receiver's class for AssignObject, or fails.
template <class T>
T& AssignSource(const TSLObject& receiver, TSLObject* source) {
  // A source of any other class, and a null source, give null here; the error then names the
  // receiver's class and the source's class.
  auto* typed = dynamic_cast<T*>(source);
  if (!typed)
    slerrors::RaiseInvalidCast(receiver.ClassName(), "AssignObject", receiver.ClassName(),
                               SLClassName(source));
  return *typed;
}

using sltext::InInt64Range;

// A dead scalar may be reused when nothing but its value is left of it: no
// debug information, and not one of the system's constants.
bool Reusable(const TSLObject& object) { return object.GetDbgInfo() == nullptr && !object.HasKind(kSLKindConstant); }

// True only when the object passed Reusable and Keep accepted it; only then is it counted as
// recycled.
template <class T>
bool KeepIfReusable(T* object) {
  // The short circuit means Keep is never offered an object with debug information or the constant
  // kind.
  if (!Reusable(*object) || !slrecycle::Keep(object)) return false;
  TRefObj::CountRecycled();
  return true;
}

// Deletes every object left in this thread's kept list for T, last kept first, after marking the
// list closed.
template <class T>
void FreeAll() {
  slrecycle::TList<T>& list = slrecycle::t_list<T>;
  list.closed = true;
  while (list.count > 0) {
    // The count drops before the read, so items[count] is always the most recently kept object.
    T* object = list.items[--list.count];
    // It left the live count when it was kept; its destructor counts it out.
    TRefObj::CountReused();
    delete object;
  }
}

// Used only for its destructor, which frees the three kept lists in turn.
struct TRecycleCleanup {
  ~TRecycleCleanup() {
    FreeAll<TSLLongint>();
    FreeAll<TSLDouble>();
    FreeAll<TSLBoolean>();
  }
};

}  // namespace

void slrecycle::ArmCleanup() {
  // Constructed on the first call on each thread, so its destructor runs when that thread ends;
  // later calls reuse the same instance.
  static thread_local TRecycleCleanup cleanup;
  (void)cleanup;
  t_armed = true;
}

bool TSLLongint::Recycle() { return KeepIfReusable(this); }
bool TSLDouble::Recycle() { return KeepIfReusable(this); }
bool TSLBoolean::Recycle() { return KeepIfReusable(this); }

// TSLLongint

void TSLLongint::SetReal(double value) {
  // With the default rounding mode, 2.5 becomes 2 and 3.5 becomes 4.
  const double rounded = std::nearbyint(value);
  // Checking the rounded value makes NaN and out-of-range reals throw before the cast, whose
  // result would otherwise be undefined.
  if (!InInt64Range(rounded))
    throw EConvertError("TSLLongint.SetReal: real value " + sltext::FormatGeneral(value) +
                        " out of integer range");
  value_ = static_cast<int64_t>(rounded);
}

std::string TSLLongint::GetString() const {
  // 24 bytes hold the longest 64-bit text, "-9223372036854775808" (20 characters); to_chars writes
  // no terminator, so the string ends at result.ptr.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value_);
  return std::string(buffer, result.ptr);
}

void TSLLongint::SetString(std::string_view text) {
  const auto parsed = sltext::ParseInteger(text);
  // Overflow is told apart from malformed text so that the message says which one occurred.
  if (parsed.status == sltext::ParseStatus::kOutOfRange)
    throw EConvertError("TSLLongint.SetString: integer '" + std::string(text) + "' out of range");
  if (parsed.status != sltext::ParseStatus::kOk)
    throw EConvertError("TSLLongint.SetString: '" + std::string(text) + "' is not a valid integer");
  value_ = parsed.value;
}

void TSLLongint::Encode(TEncoderInterface& encoder) { encoder.WriteInteger(value_); }

TSLObject* TSLLongint::CopyWith(TSLCopier&) { return New(value_); }

void TSLLongint::AssignWith(TSLObject* source, TSLCopier&) {
  value_ = AssignSource<TSLLongint>(*this, source).GetInteger();
}

bool TSLLongint::EqualsWith(const TSLObject* other, TSLComparison&) const {
  const auto* number = SLCast<TSLNumber>(other);
  if (!number) return false;
  // Real 3.9 truncates to 3 and equals integer 3; -3.9 truncates to -3.
  if (const auto* real = SLCast<TSLDouble>(number)) {
    // A real that no integer matches (NaN, out of range) is simply unequal.
    const double truncated = std::trunc(real->GetReal());
    return InInt64Range(truncated) && static_cast<int64_t>(truncated) == value_;
  }
  // Any other number is compared through its integer value.
  return number->GetInteger() == value_;
}

// TSLDouble

int64_t TSLDouble::GetInteger() const {
  // Truncation goes toward zero, so -2.7 gives -2.
  const double truncated = std::trunc(value_);
  if (!InInt64Range(truncated))
    throw EConvertError("TSLDouble.GetInteger: real value " + sltext::FormatGeneral(value_) +
                        " out of integer range");
  return static_cast<int64_t>(truncated);
}

std::string TSLDouble::GetString() const { return sltext::FormatGeneral(value_); }

void TSLDouble::SetString(std::string_view text) {
  const auto parsed = sltext::ParseReal(text);
  if (parsed.status == sltext::ParseStatus::kOutOfRange)
    throw EConvertError("TSLDouble.SetString: real '" + std::string(text) + "' out of range");
  if (parsed.status != sltext::ParseStatus::kOk)
    throw EConvertError("TSLDouble.SetString: '" + std::string(text) + "' is not a valid real");
  value_ = parsed.value;
}

void TSLDouble::Encode(TEncoderInterface& encoder) { encoder.WriteReal(value_); }

TSLObject* TSLDouble::CopyWith(TSLCopier&) { return New(value_); }

void TSLDouble::AssignWith(TSLObject* source, TSLCopier&) {
  value_ = AssignSource<TSLDouble>(*this, source).GetReal();
}

bool TSLDouble::EqualsWith(const TSLObject* other, TSLComparison&) const {
  const auto* number = SLCast<TSLNumber>(other);
  // Both sides are compared as reals, so integer 3 against real 3.9 is unequal here, even though
  // the integer's own test finds them equal; NaN equals nothing.
  return number && number->GetReal() == value_;
}

// TSLString

void TSLString::Encode(TEncoderInterface& encoder) { encoder.WriteString(text_); }

// Strings are built with new, not drawn from the recycled lists.
TSLObject* TSLString::CopyWith(TSLCopier&) { return new TSLString(false, text_); }

void TSLString::AssignWith(TSLObject* source, TSLCopier&) {
  text_ = AssignSource<TSLString>(*this, source).GetText();
}

bool TSLString::EqualsWith(const TSLObject* other, TSLComparison&) const {
  const auto* text = SLCast<TSLString>(other);
  return text && text->text_ == text_;
}

// TSLBoolean

void TSLBoolean::Encode(TEncoderInterface& encoder) { encoder.WriteBoolean(value_); }

TSLObject* TSLBoolean::CopyWith(TSLCopier&) { return New(value_); }

void TSLBoolean::AssignWith(TSLObject* source, TSLCopier&) {
  value_ = AssignSource<TSLBoolean>(*this, source).GetValue();
}

bool TSLBoolean::EqualsWith(const TSLObject* other, TSLComparison&) const {
  const auto* boolean = SLCast<TSLBoolean>(other);
  return boolean && boolean->value_ == value_;
}

// TSLIdent

void TSLIdent::Encode(TEncoderInterface& encoder) { encoder.WriteIdent(name_, executable_); }

TSLObject* TSLIdent::CopyWith(TSLCopier&) { return new TSLIdent(false, name_, executable_); }

void TSLIdent::AssignWith(TSLObject* source, TSLCopier&) {
  name_ = AssignSource<TSLIdent>(*this, source).GetName();
  // A new name invalidates the cached plain_ and bucket_ values and any remembered resolution; the
  // executable flag is left as it was.
  hashed_ = false;
  ForgetResolution();
}

bool TSLIdent::EqualsWith(const TSLObject* other, TSLComparison&) const {
  const auto* ident = SLCast<TSLIdent>(other);
  return ident && ident->name_ == name_;
}
