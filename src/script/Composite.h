#pragma once
// The abstract composites: TSLComposite (anything written between "[" and
// "]" in object text), TSLCollection (indexed entries) and
// TSLNamedCollection (entries under names). The concrete classes are
// TSLArray and its kin, TSLDictionary, TSLRecord and TSLClass; this header
// also holds the helpers every collection offers on top of its virtual
// operations (typed access, ForEach).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "script/SLObject.h"

class TSLCollection;
class TSLNamedCollection;

// The decoded children of a composite, handed to InitFromCompData.
class TSLCompData : public TSLObject {
 public:
  const char* ClassName() const override { return "TSLCompData"; }

  virtual int GetCount() const = 0;
  // Rewinds and answers the first child.
  virtual TSLObject* First() = 0;
  // The next child; the first one when First was not called. Past the last
  // child: "Internal error: no more objects on stack".
  virtual TSLObject* Next() = 0;
  // Child index (0-based, text order); out of range: "Internal error: index
  // (%d) is out of bounds (%d)".
  virtual TSLObject* GetItem(int index) const = 0;
  // All children in text order as one range when the provider holds them
  // so (the decoder does), otherwise nullptr; spares a call per child.
  virtual TSLObject* const* Children() const { return nullptr; }

 protected:
  explicit TSLCompData(bool autoRelease) : TSLObject(autoRelease) {}
};

class TSLComposite : public TSLObject {
 public:
  const char* ClassName() const override { return "TSLComposite"; }
  TSLComposite* AsComposite() override { return this; }
  virtual TSLCollection* AsCollection() { return nullptr; }

  // Empty for an anonymous composite.
  const std::string& GetName() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  // Scratch field of the encoder; trusted only while the encoder's list
  // holds this composite at that index.
  int32_t GetEncoderMark() const { return encoderMark_; }
  void SetEncoderMark(int32_t mark) { encoderMark_ = mark; }

  // Hands the whole composite to the encoder's object writer.
  void Encode(TEncoderInterface& encoder) override;

  // A new empty instance of the receiver's class, not pooled.
  virtual TSLComposite* Create() const = 0;
  virtual void InitFromCompData(TSLCompData& data) = 0;
  virtual void EncodeContents(TEncoderInterface& encoder) = 0;
  // The letter that names the kind in object text ("A", "D", ...).
  virtual char GetCompositeType() const = 0;
  // Releases everything the composite holds. Only for structures nobody
  // else can see (a failed decode or copy): it breaks their cycles before
  // they are freed.
  virtual void DropContents() = 0;
  // Calls visit for every object the composite holds (nil included).
  virtual void VisitParts(const std::function<void(TSLObject*)>& visit) const = 0;

 protected:
  explicit TSLComposite(bool autoRelease) : TSLObject(autoRelease) {}

 private:
  std::string name_;
  int32_t encoderMark_ = 0;
};

// Takes apart and frees composites that the list holds one reference to
// each (see DropContents); empties the list.
void SLDiscardComposites(std::vector<TSLComposite*>& held);
// Takes apart every composite reachable from root. Cycles are not
// collected: whoever knows that a cyclic structure is no longer used frees
// it this way before releasing it.
void SLBreakCycles(TSLObject* root);

struct TForEachInfo {
  TSLObject* object = nullptr;
  // The entry's name in a named collection, otherwise empty.
  std::string_view name;
  int level = 0;
  // nullptr for the root.
  TSLCollection* parent = nullptr;
  int index = 0;
};
// Sets stop to end the walk.
using TForEachCallback = std::function<void(const TForEachInfo& info, bool& stop)>;

class TSLCollection : public TSLComposite {
 public:
  const char* ClassName() const override { return "TSLCollection"; }
  TSLCollection* AsCollection() override { return this; }
  virtual TSLNamedCollection* AsNamedCollection() { return nullptr; }

  virtual void SetCount(int count) = 0;
  virtual int GetCount() const = 0;
  virtual TSLObject* GetObjAtIndex(int index) const = 0;
  virtual void SetObjAtIndex(int index, TSLObject* object) = 0;
  virtual void DelObjAtIndex(int index) = 0;
  virtual void InsObjAtIndex(int index, TSLObject* object) = 0;
  // Position of that very object (identity), -1 when absent.
  virtual int IndexOfObject(const TSLObject* object) const = 0;
  virtual void Clear() = 0;

  // Source must be a collection: the receiver is cleared, takes the
  // source's name and copies of its entries in order (nil stays nil). The
  // copies are made first, so a failure leaves the receiver as it was.
  void AssignWith(TSLObject* source, TSLCopier& copier) override;
  // Equal when other is of the receiver's class or a descendant, has the
  // same count and equal entries in index order (nil equals only nil);
  // names are not compared.
  bool EqualsWith(const TSLObject* other, TSLComparison& comparison) const override;

  // Helpers over the virtual operations.
  void Add(TSLObject* object) { SetObjAtIndex(GetCount(), object); }
  void Insert(int index, TSLObject* object) { InsObjAtIndex(index, object); }
  void Delete(int index) { DelObjAtIndex(index); }
  int IndexOf(const TSLObject* object) const { return IndexOfObject(object); }
  // The typed getters never convert: another class fails with EInvalidCast.
  const std::string& GetStringAtIndex(int index) const;
  int64_t GetIntegerAtIndex(int index) const;
  double GetRealAtIndex(int index) const;
  // Changes a string (real) entry in place, or stores a new one there.
  void SetStringAtIndex(int index, std::string text);
  void SetRealAtIndex(int index, double value);

  // Visits the entries depth first (the collection itself first with
  // includeRoot); answers true when the walk was not stopped. A collection
  // met again on its own path (a cycle) is visited but not entered again.
  bool ForEach(bool includeRoot, const TForEachCallback& callback);

 protected:
  explicit TSLCollection(bool autoRelease) : TSLComposite(autoRelease) {}
  // True when other is an instance of the receiver's class or a descendant.
  virtual bool IsKindOfReceiver(const TSLObject* other) const = 0;

 private:
  bool Walk(int level, const TForEachCallback& callback, std::vector<const TSLCollection*>& path);
};

class TSLNamedCollection : public TSLCollection {
 public:
  const char* ClassName() const override { return "TSLNamedCollection"; }
  TSLNamedCollection* AsNamedCollection() override { return this; }

  // Positions follow the names: these fail with "<class>.<op>: not allowed in
  // named collection".
  void SetCount(int count) override;
  void SetObjAtIndex(int index, TSLObject* object) override;
  void DelObjAtIndex(int index) override;
  void InsObjAtIndex(int index, TSLObject* object) override;

  virtual TSLObject* GetObjWithName(std::string_view name) const = 0;
  virtual void SetObjWithName(std::string_view name, TSLObject* object) = 0;
  virtual void RemoveObjWithName(std::string_view name) = 0;
  virtual const std::string& GetNameAtIndex(int index) const = 0;
  virtual bool NameExists(std::string_view name) const = 0;
  // -1 when absent.
  virtual int IndexOfName(std::string_view name) const = 0;

  // Source must be a named collection; the pairs are added in its order.
  void AssignWith(TSLObject* source, TSLCopier& copier) override;
  // As for collections, and the names at each index must be byte-identical.
  bool EqualsWith(const TSLObject* other, TSLComparison& comparison) const override;

 protected:
  // The source of an assignment as a named collection, or the invalid-cast
  // error of the receiving class.
  static TSLNamedCollection& AssignSource(const char* receiverClass, TSLObject* source);

 public:

  // Fails with "<class>.AddObject: object with name '<name>' already exists".
  void AddObject(std::string_view name, TSLObject* object);
  // Fails with "<class>.RemoveObject: object with name '<name>' not found".
  void RemoveObject(std::string_view name);

  const std::string& GetStringWithName(std::string_view name) const;
  int64_t GetIntegerWithName(std::string_view name) const;
  double GetRealWithName(std::string_view name) const;
  // A real or an integer, as a real: numbers that people write by hand.
  double GetNumberWithName(std::string_view name) const;
  bool GetBooleanWithName(std::string_view name) const;
  // Changes the value in place when the name holds that class, otherwise
  // stores a new value under the name (which a dictionary refuses when the
  // name holds another class).
  void SetStringWithName(std::string_view name, std::string text);
  void SetIntegerWithName(std::string_view name, int64_t value);
  void SetRealWithName(std::string_view name, double value);
  void SetBooleanWithName(std::string_view name, bool value);

 protected:
  explicit TSLNamedCollection(bool autoRelease) : TSLCollection(autoRelease) {}

 private:
  [[noreturn]] void NotAllowed(const char* operation) const;
  template <class T, class V>
  void SetTypedWithName(std::string_view name, V value);
};
