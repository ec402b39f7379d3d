#pragma once
// Entries of configuration dictionaries read from files a user may have
// edited: an entry may be missing or of another class, and neither may
// raise deep inside a save or load.
#include <cstdint>
#include <string>
#include <string_view>

#include "script/SLDictionary.h"
#include "script/Scalars.h"

namespace devconfig {

// The entry as T, or nullptr when it is missing or of another class.
template <class T>
T* Entry(const TSLDictionary* dict, std::string_view name) {
  if (dict == nullptr || !dict->NameExists(name)) return nullptr;
  return dynamic_cast<T*>(dict->GetObjWithName(name));
}

inline std::string Text(const TSLDictionary* dict, std::string_view name) {
  const auto* text = Entry<TSLString>(dict, name);
  return text != nullptr ? text->GetText() : std::string();
}

// The entry's integer value, or fallback when it is missing or no number.
inline int64_t Integer(const TSLDictionary* dict, std::string_view name, int64_t fallback = 0) {
  const auto* number = Entry<TSLNumber>(dict, name);
  return number != nullptr ? number->GetInteger() : fallback;
}

// Replaces any entry of that name.
inline void Put(TSLDictionary& dict, std::string_view name, TSLObject* object) {
  if (dict.NameExists(name)) dict.RemoveObjWithName(name);
  dict.SetObjWithName(name, object);
}

}  // namespace devconfig
