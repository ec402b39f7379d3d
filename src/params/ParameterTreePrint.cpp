/*
 * Builds a print document from a parameter subtree, optionally reading its values first during a
 * turn at the parameter service. Start stores the service, the start parameter's name, the user
 * mask, the unit system and the ready callback, then connects the client and asks for a turn. In
 * that turn, Serve requests updates for every printed value that is not valid yet, and then
 * executes the update. When Serve is called again with reading_ already set, or when the read
 * fails, Finish composes the document from the tree and hands it to ready. Compose can also be
 * called on its own to lay out what the service holds now.
 */
#include "params/ParameterTreePrint.h"

#include <exception>

#include "app/log/DebugLog.h"
#include "devices/Device.h"
#include "params/BoolParameters.h"
#include "params/DirParameters.h"
#include "params/ParameterService.h"

namespace {

// Radio directories print as a single line that names their chosen child, so they are kept apart
// from plain directories.
bool IsRadioDirectory(const TParameter& p) {
  return dynamic_cast<const TRadioDir16Parameter*>(&p) != nullptr ||
         dynamic_cast<const TRadioDirBitParameter*>(&p) != nullptr;
}

// Children of radio and enum choices never get a line of their own; their state appears only
// through their directory.
bool IsChoiceChild(const TParameter& p) {
  return dynamic_cast<const TRadioChildParameter*>(&p) != nullptr ||
         dynamic_cast<const TEnumChildParameter*>(&p) != nullptr;
}

// Directories carry no application flags: they print when visible and
// readable; values also need the edit flag.
bool Printed(const TParameter& p, uint32_t editMask, uint8_t userMask) {
  if (!p.IsVisible() || !p.CanRead(userMask)) return false;
  // For example, a visible, readable radio directory without the edit flag is skipped, because it
  // falls outside the directory case and so needs the flag like any value.
  return (p.IsDirectory() && !IsRadioDirectory(p)) || p.HasAppFlags(editMask);
}

std::string ValueLine(const TParameter& p, TUnitSystem system) {
  // A value that is not valid and a value whose GetText throws both print the same "not valid"
  // line.
  if (!p.IsValid()) return p.Caption + ": not valid";
  std::string text, unit;
  try {
    p.GetText(text, unit, system);
  } catch (const std::exception&) {
    return p.Caption + ": not valid";
  }
  return p.Caption + ": " + (unit.empty() ? text : text + " " + unit);
}

std::string RadioLine(const TParameter& directory) {
  if (!directory.IsValid()) return directory.Caption + ": not valid";
  // The first radio child whose bool is set names the choice. If no child is set, the line reads
  // "not assigned".
  for (const TParameter* child = directory.FirstChild; child != nullptr; child = child->NextSibling)
    if (dynamic_cast<const TRadioChildParameter*>(child) != nullptr && child->GetBool())
      return directory.Caption + ": " + child->Caption;
  return directory.Caption + ": not assigned";
}

}  // namespace

TParameterTreePrint::TParameterTreePrint() {
  client_.OnServe = [this](TServiceClient&) { Serve(); };
  // The check on service_ covers a notification that arrives before Start has stored a service.
  client_.OnNotify = [this](void*) {
    if (service_ != nullptr) service_->ContinueCurrentClient();
  };
}

// Disconnecting stops the service from calling the lambdas above, which capture this, after the
// object is gone.
TParameterTreePrint::~TParameterTreePrint() { client_.Disconnect(); }

TPrintDocument TParameterTreePrint::Compose(const TParameterService& service, const TParameter& start,
                                            uint8_t userMask, TUnitSystem system) {
  TPrintDocument document;
  document.Header = DevicePrintTitle(service.Device().Name());
  const uint32_t editMask = service.GetAppFlag("EditPar");
  // The walk hands out mutable parameters, but this lambda only reads them.
  const_cast<TParameter&>(start).ForEachDescendant(false, [&](TParameter& p, bool&) {
    if (IsChoiceChild(p) || !Printed(p, editMask, userMask)) return;
    // Levels are counted relative to the start, so its direct children get 0. For example, with
    // start.Level 2, a child at Level 3 is indented 0 and a grandchild at Level 4 is indented 1.
    const int level = p.Level - start.Level - 1;
    if (IsRadioDirectory(p)) {
      document.AddParagraph(RadioLine(p), false, level);
    } else if (p.IsDirectory() && p.DriveValue() == nullptr) {
      document.AddParagraph(p.Caption, true, level);
    } else {
      document.AddParagraph(ValueLine(p, system), false, level);
    }
  });
  return document;
}

bool TParameterTreePrint::Start(TParameterService& service, const TParameter& start, uint8_t userMask,
                                TUnitSystem system, Ready ready) {
  if (running_) return false;
  service_ = &service;
  // The start is kept by name, not by pointer, and looked up again in each turn, because the tree
  // may be replaced between turns.
  startName_ = start.Name;
  userMask_ = userMask;
  system_ = system;
  ready_ = std::move(ready);
  running_ = true;
  // With reading_ cleared, the first Serve becomes the reading pass.
  reading_ = false;
  client_.Connect(service.Provider());
  client_.Request();
  return true;
}

void TParameterTreePrint::Serve() {
  TParameter* start = service_->FindParameter(startName_);
  // Both a second Serve after the reads and a start parameter that has vanished end the print.
  if (reading_ || start == nullptr) {
    Finish();
    return;
  }
  reading_ = true;
  client_.Wait(kMxInfinite);
  try {
    const uint32_t editMask = service_->GetAppFlag("EditPar");
    service_->PrepareUpdate(&client_);
    start->ForEachDescendant(false, [&](TParameter& p, bool&) {
      // Only values that will actually print are read. Radio directories are read on the next line
      // whether or not they print.
      if (!p.IsDirectory() && !IsChoiceChild(p) && Printed(p, editMask, userMask_) && !p.IsValid())
        p.RequestUpdate(&client_);
      if (IsRadioDirectory(p) && !p.IsValid()) p.RequestUpdate(&client_);
    });
    service_->ExecuteUpdate(&client_);
  } catch (const std::exception& e) {
    // What was read so far still prints; the reason goes to the log.
    DebugError(std::string("parameter print: ") + e.what());
    // On failure the document is still made at once, from whatever values the tree holds.
    Finish();
  }
}

void TParameterTreePrint::Finish() {
  TParameter* start = service_ != nullptr ? service_->FindParameter(startName_) : nullptr;
  TPrintDocument document;
  if (start != nullptr) document = Compose(*service_, *start, userMask_, system_);
  // Disconnecting and clearing running_ before the callback lets ready start a new print, which
  // Start would otherwise refuse.
  client_.Disconnect();  // ends the turn it may still hold
  running_ = false;
  // The callback is moved out and cleared first, so a Start made from inside it can install a new
  // one that is not overwritten afterwards.
  Ready ready = std::move(ready_);
  ready_ = nullptr;
  if (ready) ready(document);
}
