#pragma once
// A record: values under the field names of a shared type. The type is a
// dictionary whose names are the fields and whose objects are the default
// values; the record holds its own value array, parallel to the type's
// sorted names (so a field's index is its name's place in ascending
// case-insensitive order, not its place in the text).
#include <string>
#include <string_view>

#include "script/Composite.h"

class TSLArray;
class TSLDictionary;

class TSLRecord : public TSLNamedCollection {
 public:
  static constexpr char kCompositeType = 'R';

  // The decoder's empty record: no type and no values until InitFromCompData.
  explicit TSLRecord(bool autoRelease) : TSLNamedCollection(autoRelease) {}
  // A record of type whose values are copies of the defaults.
  static TSLRecord* CreateRecord(bool autoRelease, TSLDictionary* type);
  const char* ClassName() const override { return "TSLRecord"; }

  int GetCount() const override;
  TSLObject* GetObjAtIndex(int index) const override;
  int IndexOfObject(const TSLObject* object) const override;
  // Resets every field to a copy of its default.
  void Clear() override;

  // A name the type lacks: "<class>.GetObjWithName: object with name '%s' not found".
  TSLObject* GetObjWithName(std::string_view name) const override;
  // Replaces the field's value.
  void SetObjWithName(std::string_view name, TSLObject* object) override;
  // Leaves the field with a nil value; the name stays.
  void RemoveObjWithName(std::string_view name) override;
  const std::string& GetNameAtIndex(int index) const override;
  bool NameExists(std::string_view name) const override;
  int IndexOfName(std::string_view name) const override;

  TSLDictionary* GetType() const { return type_; }
  TSLArray* GetValues() const { return values_; }
  // The type dictionary's composite name.
  std::string GetRecordTypeName() const;

  // Takes the values of a named collection by name; every source name must
  // be a field (checked before anything changes).
  void AssignWith(TSLObject* source, TSLCopier& copier) override;

  TSLComposite* Create() const override { return new TSLRecord(false); }
  // Exactly two children: the type (a dictionary) and the values (an array
  // with one value per field).
  void InitFromCompData(TSLCompData& data) override;
  // The type, then the value array.
  void EncodeContents(TEncoderInterface& encoder) override;
  char GetCompositeType() const override { return kCompositeType; }
  void DropContents() override;
  void VisitParts(const std::function<void(TSLObject*)>& visit) const override;
  // A new record on the same type with copies of the values.
  TSLObject* CopyWith(TSLCopier& copier) override;

 protected:
  ~TSLRecord() override;
  bool IsKindOfReceiver(const TSLObject* other) const override;

 private:
  int FieldIndex(std::string_view name, const char* operation) const;
  [[noreturn]] void OutOfBounds(const char* operation, int index) const;

  TSLDictionary* type_ = nullptr;
  TSLArray* values_ = nullptr;
};
