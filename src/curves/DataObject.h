#pragma once
// A data object: a named table the drive keeps in its object memory (a
// motion curve, a configurator table), made on the PC, saved with the
// device's configuration and transferred as a pair of records: the info
// record says what it is ("Type", "Version", "Name"), the data record holds
// its content. Its module tree item shows whether it has unsaved changes.
#include <cstdint>
#include <memory>
#include <string>

class TModelItem;
class TSLDictionary;

class TEloDataObject {
 public:
  static constexpr int32_t kImageModified = 27;
  static constexpr int32_t kImageUnmodified = 18;

  virtual ~TEloDataObject() = default;
  TEloDataObject(const TEloDataObject&) = delete;
  TEloDataObject& operator=(const TEloDataObject&) = delete;

  // The kind's name in the info record's "Type".
  virtual const char* GetTypeName() const = 0;
  virtual void SaveInfo(TSLDictionary& info) const = 0;
  virtual void SaveData(TSLDictionary& data) const = 0;

  const std::string& Name() const { return name_; }
  void SetName(std::string name);
  int Version() const { return version_; }

  // changed also says that the flag itself just turned, so a list knows
  // which items to redraw.
  void SetModified(bool modified);
  bool Modified() const { return modified_; }
  bool Changed() const { return changed_; }
  // Once every view has seen the change.
  void ClearChanged() { changed_ = false; }

  // The item in the module tree; its owner makes and frees it.
  void SetModelItem(TModelItem* item);
  TModelItem* ModelItem() const { return item_; }

  // Expires when the object goes: a window that shows the object outside
  // its list (a curve's data window) checks it before touching the object.
  std::weak_ptr<const void> Lifetime() const { return lifetime_; }

 protected:
  explicit TEloDataObject(int version) : version_(version) {}
  void SetVersion(int version) { version_ = version; }

 private:
  std::string name_;
  int version_;
  bool modified_ = false;
  bool changed_ = false;
  TModelItem* item_ = nullptr;
  std::shared_ptr<const char> lifetime_ = std::make_shared<const char>('\0');
};
