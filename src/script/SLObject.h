#pragma once
// The value root of the script language. Every value the interpreter
// handles, every saved object and every configuration tree is made of
// TSLObject descendants, shared by reference (TRefObj). This header also holds
// the two walkers behind CopyObject and IsEqual, which keep deep copies and
// comparisons finite on shared and cyclic structures.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "script/DbgInfo.h"
#include "script/RefObj.h"

class TEncoderInterface;
class TSLContext;
class TSLComposite;
class TSLCopier;
class TSLComparison;

// The deepest nesting of composites that the decoder reads and that copies,
// comparisons, walks and the encoder follow; deeper structures fail with a
// "nesting too deep" error instead of exhausting the stack.
constexpr int kSLMaxNesting = 1000;

// Class bits for the interpreter's hot paths: a class test there is one AND
// instead of a dynamic_cast. Each tagged class adds its bit in its
// constructor, so an object carries the bits of all its tagged bases.
enum TSLKindBit : uint16_t {
  kSLKindNumber = 1 << 0,
  kSLKindLongint = 1 << 1,
  kSLKindDouble = 1 << 2,
  kSLKindString = 1 << 3,
  kSLKindBoolean = 1 << 4,
  kSLKindIdent = 1 << 5,
  kSLKindArray = 1 << 6,
  kSLKindBlock = 1 << 7,
  kSLKindProcedure = 1 << 8,
  kSLKindInternalProcedure = 1 << 9,
  kSLKindBuiltinProcedure = 1 << 10,
  kSLKindDictionary = 1 << 11,
  // A value every context shares through the system dictionary ("true",
  // "false"): changing it in place would change it for every script.
  kSLKindConstant = 1 << 12,
};

class TSLObject : public TRefObj {
 public:
  const char* ClassName() const override { return "TSLObject"; }

  virtual bool IsExecutable() const { return false; }
  virtual void SetExecutable(bool flag);
  // Fails with "<class>.<operation>: method not implemented".
  [[noreturn]] void NotImplemented(const char* operation) const;

  // Writes the value through the encoder (object text).
  virtual void Encode(TEncoderInterface& encoder);
  // Takes over the value of source, which must be of the receiver's class.
  // Assigning an object to itself changes nothing.
  void AssignObject(TSLObject* source);
  // A new pooled object with the same value (a deep copy for composites;
  // shared and cyclic parts stay shared in the copy).
  TSLObject* CopyObject();
  bool IsEqual(const TSLObject* other) const;
  // Runs the object in an interpreter context.
  virtual void Execute(TSLContext& context);

  // Set by the decoder; owned by the value.
  TDbgInfo* GetDbgInfo() const { return dbgInfo_.get(); }
  void SetDbgInfo(std::unique_ptr<TDbgInfo> info) { dbgInfo_ = std::move(info); }

  // True when the object is an instance of every tagged class in bits.
  bool HasKind(uint16_t bits) const { return (kinds_ & bits) == bits; }
  bool HasAnyKind(uint16_t bits) const { return (kinds_ & bits) != 0; }
  void MarkConstant() { AddKind(kSLKindConstant); }

  // Cheap class test for the encoder and the walkers.
  virtual TSLComposite* AsComposite() { return nullptr; }
  const TSLComposite* AsComposite() const { return const_cast<TSLObject*>(this)->AsComposite(); }

  // What CopyObject, AssignObject and IsEqual dispatch to. CopyWith answers
  // an unpooled object (counter 0) or, for classes whose copy is the object
  // itself, the receiver.
  virtual TSLObject* CopyWith(TSLCopier& copier);
  virtual void AssignWith(TSLObject* source, TSLCopier& copier);
  virtual bool EqualsWith(const TSLObject* other, TSLComparison& comparison) const;

 protected:
  explicit TSLObject(bool autoRelease) : TRefObj(autoRelease) {}
  void AddKind(uint16_t bit) { kinds_ = static_cast<uint16_t>(kinds_ | bit); }

 private:
  uint16_t kinds_ = 0;
  std::unique_ptr<TDbgInfo> dbgInfo_;
};

// The bit of a tagged class (0: untagged, tested with dynamic_cast). Only a
// class that sets its own bit is listed: a descendant without one of its own
// must not pass for its base.
template <class T>
struct TSLKindOf {
  static constexpr uint16_t kBit = 0;
};
class TSLNumber;
class TSLLongint;
class TSLDouble;
class TSLString;
class TSLBoolean;
class TSLIdent;
class TSLArray;
class TSLBlock;
class TSLProcedure;
class TSLInternalProcedure;
class TSLBuiltinProcedure;
class TSLDictionary;
// clang-format off
template <> struct TSLKindOf<TSLNumber> { static constexpr uint16_t kBit = kSLKindNumber; };
template <> struct TSLKindOf<TSLLongint> { static constexpr uint16_t kBit = kSLKindLongint; };
template <> struct TSLKindOf<TSLDouble> { static constexpr uint16_t kBit = kSLKindDouble; };
template <> struct TSLKindOf<TSLString> { static constexpr uint16_t kBit = kSLKindString; };
template <> struct TSLKindOf<TSLBoolean> { static constexpr uint16_t kBit = kSLKindBoolean; };
template <> struct TSLKindOf<TSLIdent> { static constexpr uint16_t kBit = kSLKindIdent; };
template <> struct TSLKindOf<TSLArray> { static constexpr uint16_t kBit = kSLKindArray; };
template <> struct TSLKindOf<TSLBlock> { static constexpr uint16_t kBit = kSLKindBlock; };
template <> struct TSLKindOf<TSLProcedure> { static constexpr uint16_t kBit = kSLKindProcedure; };
template <> struct TSLKindOf<TSLInternalProcedure> { static constexpr uint16_t kBit = kSLKindInternalProcedure; };
template <> struct TSLKindOf<TSLBuiltinProcedure> { static constexpr uint16_t kBit = kSLKindBuiltinProcedure; };
template <> struct TSLKindOf<TSLDictionary> { static constexpr uint16_t kBit = kSLKindDictionary; };
// clang-format on

// dynamic_cast<T*>, through the class bit where T has one.
template <class T>
T* SLCast(TSLObject* object) {
  if constexpr (TSLKindOf<T>::kBit != 0)
    return object != nullptr && object->HasKind(TSLKindOf<T>::kBit) ? static_cast<T*>(object) : nullptr;
  else
    return dynamic_cast<T*>(object);
}
template <class T>
const T* SLCast(const TSLObject* object) {
  return SLCast<T>(const_cast<TSLObject*>(object));
}

// The class name used in messages: "nil" for a missing object.
inline const char* SLClassName(const TSLObject* object) {
  return object ? object->ClassName() : "nil";
}

// One deep copy: remembers every composite it copied, so a composite met
// again (shared, or a cycle back to an ancestor) maps to the same copy, and
// limits the depth. When the copy fails, the composites it made are taken
// apart and freed.
class TSLCopier {
 public:
  TSLCopier() = default;
  TSLCopier(const TSLCopier&) = delete;
  TSLCopier& operator=(const TSLCopier&) = delete;
  ~TSLCopier();

  // The copy of source (nil for nil), unpooled or already held by the copy
  // being built. Composites go through the map.
  TSLObject* Copy(TSLObject* source);
  // A composite's CopyWith registers its new, still empty copy before it
  // copies the entries, so entries that lead back to the source find it.
  // The copier holds every composite it created until Commit.
  void Remember(const TSLObject* source, TSLObject* copy, bool createdHere = true);
  // Called when the whole copy succeeded and the caller holds the result;
  // without it the destructor takes apart and frees what was created.
  void Commit();

 private:
  std::unordered_map<const TSLObject*, TSLObject*> copies_;
  std::vector<TSLComposite*> created_;
  int depth_ = 0;
};

// One deep comparison: pairs of composites under comparison on the current
// path count as equal when met again (a cycle compares equal to a cycle of
// the same shape), and the depth is limited.
class TSLComparison {
 public:
  // nil equals only nil; otherwise a's EqualsWith decides.
  bool Equal(const TSLObject* a, const TSLObject* b);
  // Collections bracket the comparison of their entries; Enter answers
  // false when the pair is already being compared further up.
  bool Enter(const TSLObject* a, const TSLObject* b);
  void Leave();

 private:
  std::vector<std::pair<const TSLObject*, const TSLObject*>> path_;
};
