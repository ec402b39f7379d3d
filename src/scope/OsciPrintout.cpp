/*
 * Builds the printable document for a recording setting. The document gets a header and footer,
 * then the plot added by the caller's callback, then paragraphs on the general, channel and
 * trigger settings. Channel lines are partly coloured from the display settings, and trigger lines
 * describe their event and either a bit or a level.
 */
#include "scope/OsciPrintout.h"

#include "scope/OsciPlot.h"
#include "scope/OsciNumberText.h"
#include "scope/TriggerEvents.h"
#include "script/NumberText.h"

namespace {

// A source reads as its directory name and its variable name, joined by " - ".
std::string SourceText(const TVarSource& source) { return source.DirName + " - " + source.VarName; }

// A trigger whose VarType equals this value is described by its bit number instead of a level.
constexpr uint8_t kBool16 = 7;

}  // namespace

TPrintDocument ComposeOsciPrintout(const std::string& title, const TGeneralSettings& settings,
                                  const TDisplaySettings& display, const TBaseUnit* time,
                                  const std::function<void(TPrintDocument&)>& addPlot) {
  TPrintDocument document;
  document.Header = title;
  // The footer's %n and %m are left for the print layer to fill per page.
  document.Footer = "Page %n/%m";
  // The plot is placed before the settings text, and only when a callback is given.
  if (addPlot) addPlot(document);

  document.AddParagraph("General Settings:", true);
  document.AddParagraph("Recording time: " + TimeText(settings.RecTime, settings.RecTimeDispUnit, time), false, 1);
  if (settings.Pretrigger) document.AddParagraph("Pretrigger: " + std::to_string(settings.PretValue) + "%", false, 1);
  if (settings.Delay)
    document.AddParagraph("Delay time: " + TimeText(settings.DelValue, settings.DelTimeDispUnit, time), false, 1);

  document.AddParagraph("Channels settings:", true);
  for (size_t c = 0; c < settings.Channels.size(); ++c) {
    const TChannelSettings& channel = settings.Channels[c];
    if (!channel.ChannelOn) continue;
    const std::string start = "Channel " + std::to_string(c + 1) + ": ";
    document.AddParagraph(start + SourceText(channel), false, 1);
    // Only the leading "Channel n: " characters take the graph's colour. A channel with no display
    // entry stays uncoloured.
    if (c < display.Channels.size()) document.ColourLead(start.size(), DrawColorOf(display.Channels[c].Color));
  }

  document.AddParagraph("Trigger settings:", true);
  document.AddParagraph(std::string("Trigger condition: ") + TrigCondCaption(settings.TrigCond), false, 1);
  // At most the first two triggers are listed, as A and B. Triggers that are off are skipped, but
  // they still keep their letter.
  for (size_t t = 0; t < settings.Triggers.size() && t < 2; ++t) {
    const TTriggerSettings& trigger = settings.Triggers[t];
    if (!trigger.TriggerOn) continue;
    std::string line = std::string(t == 0 ? "Trigger A: " : "Trigger B: ") + SourceText(trigger);
    const std::string event = TrigEventText(trigger.TrigEvent, trigger.VarType);
    if (!event.empty()) line += " " + event;
    if (trigger.VarType == kBool16) {
      line += " on bit number: " + std::to_string(trigger.BitValue);
    } else {
      // The level is printed with its unit when the trigger has one.
      line += " on level: " + sltext::FormatGeneral(trigger.Level);
      if (!trigger.VarUnit.empty()) line += " " + trigger.VarUnit;
    }
    document.AddParagraph(line, false, 1);
  }
  return document;
}
