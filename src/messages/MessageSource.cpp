/*
 * Builds a message source from its configuration dictionary: name, caption and SourceID, plus one
 * definition per MsgArr entry. A check or radio definition takes its value and caption pairs from
 * the matching child array. DecodeMessages matches record IDs against SourceID and picks captions
 * from these choices.
 */
#include "messages/MessageSource.h"

#include "devices/modules/DictEntries.h"
#include "runtime/Exception.h"
#include "script/SLDictionary.h"

namespace {

// A missing array gives no choices, and entries that are not dictionaries are skipped.
std::vector<TMessageChoice> Choices(const TSLDictionary* definition, const char* key) {
  std::vector<TMessageChoice> choices;
  const auto* array = devconfig::Entry<TSLArray>(definition, key);
  if (array == nullptr) return choices;
  for (TSLObject* object : array->Entries()) {
    const auto* choice = dynamic_cast<const TSLDictionary*>(object);
    if (choice == nullptr) continue;
    choices.push_back({devconfig::Integer(choice, "Value"), devconfig::Text(choice, "Caption")});
  }
  return choices;
}

}  // namespace

TMessageSource::TMessageSource(const TSLDictionary& entry)
    : Name(devconfig::Text(&entry, "Name")),
      Caption(devconfig::Text(&entry, "Caption")),
      SourceID(devconfig::Integer(&entry, "SourceID")) {
  const auto* array = devconfig::Entry<TSLArray>(&entry, "MsgArr");
  if (array == nullptr) return;
  for (TSLObject* object : array->Entries()) {
    const auto* definition = dynamic_cast<const TSLDictionary*>(object);
    TMessageDefinition d;
    // Definitions of any other type keep an empty choice list.
    d.Type = devconfig::Integer(definition, "MSGType");
    if (d.Type == TMessageDefinition::kCheck) d.Choices = Choices(definition, "CheckChildArray");
    if (d.Type == TMessageDefinition::kRadio) d.Choices = Choices(definition, "RadioChildArray");
    definitions_.push_back(std::move(d));
  }
}

const TMessageDefinition& TMessageSource::Definition(int index) const {
  // Indices outside 0 to DefinitionCount() - 1 raise rather than read past the list.
  if (index < 0 || index >= DefinitionCount()) throw Exception("TMessageSource.Messages: Index out of bound.");
  return definitions_[static_cast<size_t>(index)];
}
