/*
 * Maps a string variable's fixed-size bytes to display text and back, with MaxSize as the data
 * size. MaxSize is also an inspector property, editable only for user-defined variables, and a
 * record key.
 */
#include "variables/StringVarItem.h"

#include "runtime/Exception.h"
#include "script/SLDictionary.h"

std::string TStringVarItem::DataToDispStr(const std::string& data) const {
  // Without a zero byte, find gives npos and the whole data is shown.
  return data.substr(0, data.find('\0'));
}

std::string TStringVarItem::DispStrToData(const std::string& text) const {
  // With MaxSize 4, "ab" becomes "ab\0\0" and "abcdef" becomes "abcd".
  std::string data = text.substr(0, DataSize());
  data.resize(DataSize(), '\0');
  return data;
}

void TStringVarItem::SetMaxSize(int64_t size) {
  if (size < 1 || size > kLargestMaxSize) throw Exception("MaxSize must lie between 1 and 255");
  SetDataSize(static_cast<size_t>(size));
}

void TStringVarItem::AddProperties(TPropertyList& list) {
  auto& maxSize = list.Add<TLongintProperty>("MaxSize");
  maxSize.Id = piMaxSize;
  maxSize.ReadOnly = !UserDefined();
  maxSize.Get = [this](int32_t) { return MaxSize(); };
  // The inspector's write goes through Locked, so the resize runs under that lock.
  maxSize.Set = [this](int32_t, const int64_t& size) { Locked([&] { SetMaxSize(size); }); };
}

void TStringVarItem::SaveKeys(TSLDictionary& record) const { record.SetIntegerWithName("MaxSize", MaxSize()); }

void TStringVarItem::LoadKeys(const TSLNamedCollection& record) {
  // A record without the key keeps the current size.
  if (record.NameExists("MaxSize")) SetMaxSize(record.GetIntegerWithName("MaxSize"));
  TVarItem::LoadKeys(record);
}
