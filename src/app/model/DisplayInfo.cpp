/*
 * Reads a list view's column settings from its registry section and raises the script's cast error
 * for any value of the wrong class.
 */
#include "app/model/DisplayInfo.h"

#include "script/SLArray.h"
#include "script/SLDictionary.h"
#include "script/ScriptErrors.h"

void ReadDisplayInfo(const TSLDictionary& section, const char* owner, bool& showDetails, std::span<int> widths) {
  if (!section.NameExists("DisplayInfo")) return;
  auto* info = dynamic_cast<TSLDictionary*>(section.GetObjWithName("DisplayInfo"));
  if (info == nullptr)
    slerrors::RaiseInvalidCast(owner, "Configure", "TSLDictionary", SLClassName(section.GetObjWithName("DisplayInfo")));
  showDetails = info->GetBooleanWithName("ShowDetails");
  auto* array = dynamic_cast<TSLArray*>(info->GetObjWithName("WidthsArray"));
  if (array == nullptr)
    slerrors::RaiseInvalidCast(owner, "Configure", "TSLArray", SLClassName(info->GetObjWithName("WidthsArray")));
  // Stops at the shorter of the array and the columns: three entries for five columns set only the
  // first three widths, and the others keep what was passed in.
  for (int i = 0; i < array->GetCount() && static_cast<size_t>(i) < widths.size(); ++i) {
    auto* entry = dynamic_cast<TSLDictionary*>(array->GetObjAtIndex(i));
    if (entry == nullptr)
      slerrors::RaiseInvalidCast(owner, "Configure", "TSLDictionary", SLClassName(array->GetObjAtIndex(i)));
    widths[static_cast<size_t>(i)] = static_cast<int>(entry->GetIntegerWithName("Width"));
  }
}
