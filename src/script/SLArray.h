#pragma once
// Ordered collections: TSLArray (entries may be nil), the code arrays
// TSLBlock and TSLProcedure that the interpreter executes, and TSLStack, an
// array addressed from its top. Each holds one reference to every non-nil
// entry.
#include <utility>
#include <vector>

#include "script/Composite.h"

class TSLArray : public TSLCollection {
 public:
  static constexpr char kCompositeType = 'A';

  explicit TSLArray(bool autoRelease) : TSLCollection(autoRelease) { AddKind(kSLKindArray); }
  const char* ClassName() const override { return "TSLArray"; }

  // Appends nil entries, or deletes from the end (DelObjAtIndex) down to count.
  void SetCount(int count) override;
  int GetCount() const override { return static_cast<int>(entries_.size()); }
  TSLObject* GetObjAtIndex(int index) const override;
  // index == count appends.
  void SetObjAtIndex(int index, TSLObject* object) override;
  void DelObjAtIndex(int index) override;
  void InsObjAtIndex(int index, TSLObject* object) override;
  int IndexOfObject(const TSLObject* object) const override;
  void Clear() override;

  TSLComposite* Create() const override { return new TSLArray(false); }
  void InitFromCompData(TSLCompData& data) override;
  // Every entry in index order, nil included.
  void EncodeContents(TEncoderInterface& encoder) override;
  char GetCompositeType() const override { return kCompositeType; }
  void DropContents() override { TSLArray::Clear(); }
  void VisitParts(const std::function<void(TSLObject*)>& visit) const override {
    for (TSLObject* entry : entries_) visit(entry);
  }
  // A plain array (also for blocks and procedures).
  TSLObject* CopyWith(TSLCopier& copier) override;

  // Capacity ahead of a bulk fill.
  void Reserve(int count) { entries_.reserve(static_cast<size_t>(count)); }
  // The entries in list order (for a stack: bottom first).
  const std::vector<TSLObject*>& Entries() const { return entries_; }

 protected:
  ~TSLArray() override;
  bool IsKindOfReceiver(const TSLObject* other) const override;
  [[noreturn]] void OutOfBounds(const char* operation, int index) const;
  // List positions, whatever the class's own indexing.
  TSLObject* EntryAt(int position, int reportedIndex) const;
  // The stack's hot paths, without the checks (the caller made them).
  void AppendEntry(TSLObject* object) {
    entries_.push_back(object);
    if (object) object->Retain();
  }
  void RemoveLastEntry() {
    TSLObject* old = entries_.back();
    entries_.pop_back();
    if (old) old->Release();
  }
  // Append and remove with the reference handed over: the caller's becomes
  // the array's, and the array's the caller's.
  void AppendOwnedEntry(TSLObject* object) { entries_.push_back(object); }
  TSLObject* TakeLastEntry() {
    TSLObject* last = entries_.back();
    entries_.pop_back();
    return last;
  }
  void SwapLastEntries() { std::swap(entries_[entries_.size() - 1], entries_[entries_.size() - 2]); }
  // The last count entries (1 to 3, all present) become object: its slot
  // is the deepest of theirs, so nothing moves but the end.
  void ReplaceLastEntries(int count, TSLObject* object) {
    if (object) object->Retain();
    const size_t end = entries_.size();
    TSLObject* old[3] = {};
    for (int i = 0; i < count; ++i) old[i] = entries_[end - static_cast<size_t>(count) + static_cast<size_t>(i)];
    entries_[end - static_cast<size_t>(count)] = object;
    entries_.resize(end - static_cast<size_t>(count) + 1);
    // Released last: a dying operand may take others with it, but never
    // the stack's own entries.
    for (int i = 0; i < count; ++i)
      if (old[i]) old[i]->Release();
  }
  void SetEntryAt(int position, TSLObject* object);
  void InsertEntryAt(int position, TSLObject* object);
  void DeleteEntryAt(int position);

 private:
  std::vector<TSLObject*> entries_;
};

// Code: a new block is not executable; executing one hands it to the
// interpreter, which runs its elements.
class TSLBlock : public TSLArray {
 public:
  static constexpr char kCompositeType = 'B';

  explicit TSLBlock(bool autoRelease) : TSLArray(autoRelease) { AddKind(kSLKindBlock); }
  const char* ClassName() const override { return "TSLBlock"; }

  // Final: the interpreter reads the flag without a virtual call.
  bool IsExecutable() const final { return executable_; }
  void SetExecutable(bool flag) override { executable_ = flag; }
  void Execute(TSLContext& context) override;

  TSLComposite* Create() const override { return new TSLBlock(false); }
  char GetCompositeType() const override { return kCompositeType; }

 protected:
  bool IsKindOfReceiver(const TSLObject* other) const override;

 private:
  bool executable_ = false;
};

// A block of the form parameter array, body, result array (the interpreter
// checks the form when it runs it).
class TSLProcedure : public TSLBlock {
 public:
  static constexpr char kCompositeType = 'P';

  explicit TSLProcedure(bool autoRelease) : TSLBlock(autoRelease) { AddKind(kSLKindProcedure); }
  const char* ClassName() const override { return "TSLProcedure"; }

  void Execute(TSLContext& context) override;

  TSLComposite* Create() const override { return new TSLProcedure(false); }
  char GetCompositeType() const override { return kCompositeType; }

 protected:
  bool IsKindOfReceiver(const TSLObject* other) const override;
};

// Index 0 is the top: stack index i is list position count - 1 - i, so
// SetObjAtIndex(count, x) (and Add) puts x at the bottom. Object text lists
// the entries top first, which Add rebuilds in the same order.
class TSLStack final : public TSLArray {
 public:
  static constexpr char kCompositeType = 'S';

  explicit TSLStack(bool autoRelease) : TSLArray(autoRelease) {}
  const char* ClassName() const override { return "TSLStack"; }

  TSLObject* GetObjAtIndex(int index) const override;
  void SetObjAtIndex(int index, TSLObject* object) override;
  void DelObjAtIndex(int index) override;
  // Places object just below the one that was at index.
  void InsObjAtIndex(int index, TSLObject* object) override;
  int IndexOfObject(const TSLObject* object) const override;

  // The new top; retained.
  void Push(TSLObject* object) { AppendEntry(object); }
  // Removes the top. With handOut the top is returned pooled (nil stays
  // nil); otherwise nullptr. An empty stack fails with the fetch message
  // (handOut) or the delete message.
  TSLObject* Pop(bool handOut) {
    if (handOut || GetCount() == 0) return PopChecked(handOut);
    RemoveLastEntry();
    return nullptr;
  }
  // The entry at stack index (0 = top) without a range check.
  TSLObject* At(int index) const { return Entries()[Entries().size() - 1 - static_cast<size_t>(index)]; }
  // Exchanges the two top entries; the stack must hold two.
  void ExchangeTop() { SwapLastEntries(); }
  // Removes the top; the stack must not be empty.
  void DropTop() { RemoveLastEntry(); }
  // Push and pop that hand the reference over (see AppendOwnedEntry); the
  // stack must not be empty for TakeTop.
  void PushOwned(TSLObject* object) { AppendOwnedEntry(object); }
  TSLObject* TakeTop() { return TakeLastEntry(); }
  // The top count entries (1 to 3; the stack holds them) become object.
  void ReplaceTop(int count, TSLObject* object) { ReplaceLastEntries(count, object); }

  TSLComposite* Create() const override { return new TSLStack(false); }
  // Top first.
  void EncodeContents(TEncoderInterface& encoder) override;
  char GetCompositeType() const override { return kCompositeType; }
  TSLObject* CopyWith(TSLCopier& copier) override;

 protected:
  bool IsKindOfReceiver(const TSLObject* other) const override;

 private:
  TSLObject* PopChecked(bool handOut);
};
