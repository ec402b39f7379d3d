/*
 * Maps data object type names to factories, so objects can be rebuilt from saved info and data
 * dictionaries. RegisterType appends after a duplicate check. CreateOpen reads the info's "Type"
 * string, finds its kind and passes both dictionaries to that kind's factory.
 */
#include "curves/DataTypeList.h"

#include "curves/DataObject.h"
#include "platform/AsciiText.h"
#include "runtime/Exception.h"
#include "script/SLDictionary.h"
#include "script/Scalars.h"

void TEloDataTypeList::RegisterType(std::string typeName, TCreateOpen createOpen) {
  if (Find(typeName) != nullptr) throw Exception("TEloDataTypeList.RegisterType: EloDataType already registered");
  kinds_.push_back({std::move(typeName), std::move(createOpen)});
}

bool TEloDataTypeList::IsRegistered(std::string_view typeName) const { return Find(typeName) != nullptr; }

const TEloDataTypeList::TKind* TEloDataTypeList::Find(std::string_view typeName) const {
  // The same platform::AsciiEquals match decides duplicates in RegisterType and lookups in
  // CreateOpen.
  for (const TKind& kind : kinds_)
    if (platform::AsciiEquals(kind.typeName, typeName)) return &kind;
  return nullptr;
}

std::unique_ptr<TEloDataObject> TEloDataTypeList::CreateOpen(const TSLDictionary& info,
                                                             const TSLDictionary& data) const {
  // A "Type" entry that is not a TSLString is refused like a missing one.
  auto* type = info.NameExists("Type") ? dynamic_cast<TSLString*>(info.GetObjWithName("Type")) : nullptr;
  if (type == nullptr) throw Exception("TEloDataTypeList.CreateOpen: the object's info has no \"Type\"");
  const TKind* kind = Find(type->GetText());
  if (kind == nullptr)
    throw Exception("TEloDataTypeList.CreateOpen: unknown data object type '" + type->GetText() + "'");
  return kind->createOpen(info, data);
}
