#pragma once
// Objects under names, kept sorted by name without regard to ASCII case
// (platform::AsciiCompare), so "Abc" and "ABC" are one key and iteration by
// index runs in ascending name order, whatever order the names were added
// in. Lookups are binary searches. Holds one reference to every non-nil
// value.
#include <string>
#include <string_view>
#include <vector>

#include "script/Composite.h"

class TSLDictionary : public TSLNamedCollection {
 public:
  static constexpr char kCompositeType = 'D';

  explicit TSLDictionary(bool autoRelease) : TSLNamedCollection(autoRelease) { AddKind(kSLKindDictionary); }
  const char* ClassName() const override { return "TSLDictionary"; }

  int GetCount() const override { return static_cast<int>(entries_.size()); }
  TSLObject* GetObjAtIndex(int index) const override;
  int IndexOfObject(const TSLObject* object) const override;
  void Clear() override;

  // Missing name: "<class> error: no object named <name>".
  TSLObject* GetObjWithName(std::string_view name) const override;
  // An existing name fails ("... already exists"); otherwise inserted at its
  // sorted place.
  void SetObjWithName(std::string_view name, TSLObject* object) override;
  void RemoveObjWithName(std::string_view name) override;
  const std::string& GetNameAtIndex(int index) const override;
  bool NameExists(std::string_view name) const override;
  int IndexOfName(std::string_view name) const override;

  // Capacity ahead of a bulk fill.
  void SetCapacity(int capacity) { entries_.reserve(static_cast<size_t>(capacity)); }

  TSLComposite* Create() const override { return new TSLDictionary(false); }
  // Children alternate literal name and value.
  void InitFromCompData(TSLCompData& data) override;
  // Per entry in index order: the name as a literal identifier, the value.
  void EncodeContents(TEncoderInterface& encoder) override;
  char GetCompositeType() const override { return kCompositeType; }
  void DropContents() override { TSLDictionary::Clear(); }
  void VisitParts(const std::function<void(TSLObject*)>& visit) const override {
    for (const Entry& entry : entries_) visit(entry.object);
  }
  TSLObject* CopyWith(TSLCopier& copier) override;

 protected:
  ~TSLDictionary() override;
  bool IsKindOfReceiver(const TSLObject* other) const override;

 private:
  struct Entry {
    std::string name;
    TSLObject* object;
  };
  // First entry not less than name; found tells whether it is name.
  size_t LowerBound(std::string_view name, bool& found) const;
  [[noreturn]] void OutOfBounds(const char* operation, int index) const;
  // Empties the dictionary without telling name resolutions.
  void ReleaseEntries();
  // Fills from (name, value) pairs in text order that are not sorted,
  // refusing a repeated name as AddObject would (the first repetition in
  // text order is named).
  void FillFromPairs(std::vector<std::pair<std::string_view, TSLObject*>>& pairs);

  std::vector<Entry> entries_;
};
