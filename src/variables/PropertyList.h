#pragma once
// The entries an object shows in the property inspector: each a label, an
// editor kind and the accessors that carry its value as text to and from
// the object. Text entries pass the text; integer and float entries read
// and show it as numbers. The inspector knows nothing of the objects.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AsciiText.h"

class TPropertyItem {
 public:
  static constexpr const char* kEdit = "EDIT";
  static constexpr const char* kCombo = "COMBO";

  explicit TPropertyItem(std::string name) : Name(std::move(name)) {}
  virtual ~TPropertyItem() = default;
  TPropertyItem(const TPropertyItem&) = delete;
  TPropertyItem& operator=(const TPropertyItem&) = delete;

  // Raise "Property Access Error for '<name>': no read (write) access
  // function defined" without the accessor, and the entry's own errors.
  virtual std::string GetText() const = 0;
  virtual void SetText(const std::string& text) = 0;

  // The label, or the name when there is none.
  const std::string& Shown() const { return Label.empty() ? Name : Label; }

  std::string Name;
  std::string Label;
  bool ReadOnly = false;
  int32_t Id = 0;  // handed to the accessors
  std::string EditorKind = kEdit;
  std::string ComboItems;  // comma-separated, for kCombo

 protected:
  [[noreturn]] void NoAccess(const char* what) const;
};

template <class Value>
class TTypedProperty : public TPropertyItem {
 public:
  using Getter = std::function<Value(int32_t id)>;
  using Setter = std::function<void(int32_t id, const Value& value)>;
  using TPropertyItem::TPropertyItem;
  Getter Get;
  Setter Set;

 protected:
  Value Read() const {
    if (!Get) NoAccess("read");
    return Get(Id);
  }
  void Write(const Value& value) {
    if (!Set) NoAccess("write");
    Set(Id, value);
  }
};

class TStringProperty final : public TTypedProperty<std::string> {
 public:
  using TTypedProperty::TTypedProperty;
  std::string GetText() const override { return Read(); }
  // Raises "Property Value Error for '<name>': string max size is <n>
  // characters" beyond MaxLength (0: no limit).
  void SetText(const std::string& text) override;
  size_t MaxLength = 0;
};

class TLongintProperty final : public TTypedProperty<int64_t> {
 public:
  using TTypedProperty::TTypedProperty;
  std::string GetText() const override;
  // Decimal or "$" hexadecimal; anything else raises "Property Value Error
  // for '<name>': '<text>' is not a valid integer".
  void SetText(const std::string& text) override;
};

class TDoubleProperty final : public TTypedProperty<double> {
 public:
  using TTypedProperty::TTypedProperty;
  // The general float text ("1.5", "1E-7").
  std::string GetText() const override;
  // Raises "Property Value Error for '<name>': '<text>' is not a valid
  // float" for anything but a finite number.
  void SetText(const std::string& text) override;
};

class TPropertyList {
 public:
  TPropertyList() = default;
  TPropertyList(const TPropertyList&) = delete;
  TPropertyList& operator=(const TPropertyList&) = delete;

  // Raises "TPropertyList.Add: property with name '<name>' already exists".
  template <class Entry>
  Entry& Add(const std::string& name) {
    auto entry = std::make_unique<Entry>(name);
    Entry& added = *entry;
    Insert(std::move(entry));
    return added;
  }
  int Count() const { return static_cast<int>(entries_.size()); }
  TPropertyItem& At(int index) const { return *entries_.at(static_cast<size_t>(index)); }
  TPropertyItem* Find(std::string_view name) const;

  std::string Title;

 private:
  void Insert(std::unique_ptr<TPropertyItem> entry);
  std::vector<std::unique_ptr<TPropertyItem>> entries_;
  std::map<std::string, TPropertyItem*, platform::AsciiLess> names_;
};
