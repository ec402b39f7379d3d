/*
 * Holds the trigger event lists for each variable type code and finds an event's text in the list
 * for a type.
 */
#include "scope/TriggerEvents.h"

namespace {

const std::vector<TTrigEvent> kNumeric = {
    {0x10, "Rising edge"}, {0x01, "Falling edge"},     {0x11, "Any edge"},      {0x08, "Greater than"},
    {0x02, "Less than"},   {0x0C, "Greater or equal"}, {0x06, "Less or equal"}, {0x04, "Equal"}};
const std::vector<TTrigEvent> kBool16 = {
    {0x10, "Rising edge"}, {0x01, "Falling edge"}, {0x11, "Any edge"}, {0x40, "True"}, {0x20, "False"}};
const std::vector<TTrigEvent> kNone;

}  // namespace

const std::vector<TTrigEvent>& TrigEventsFor(uint8_t varType) {
  // Type codes 1 to 3 share the numeric list and 7 gets the Bool16 list; any other code gets the
  // empty list, so TrigEventText finds nothing for it.
  if (varType >= 1 && varType <= 3) return kNumeric;
  if (varType == 7) return kBool16;
  return kNone;
}

std::string TrigEventText(uint8_t code, uint8_t varType) {
  for (const TTrigEvent& event : TrigEventsFor(varType))
    if (event.Code == code) return event.Text;
  return {};
}
