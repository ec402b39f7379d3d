/*
 * Base behaviour of every parameter: building from a description record, the child tree links,
 * default accessors that raise for kinds without that value, and the drive transfer cycle. A
 * transfer calls Read or Write to queue a payload with the actor, then ReadDone or WriteDone once
 * the answer is in. Both end in Commit, which moves the drive value's New into Current and sets
 * kChanged and kValid. Update, modify and invalidate requests go to the host for ValueOwner.
 */
#include "params/Parameter.h"

#include "params/DriveValue.h"
#include "params/ParameterPatterns.h"
#include "params/VisibilityController.h"
#include "script/Composite.h"
#include "talk/TalkActor.h"

namespace {

std::string OptionalText(const TSLNamedCollection& d, const char* key) {
  return d.NameExists(key) ? d.GetStringWithName(key) : std::string();
}

}  // namespace

// The root has a fixed permission and no caption, and it is visible from the start.
TParameter::TParameter(IParameterHost& host) : Name("_ROOT"), Permission(0x55), host_(host) {
  StateFlags |= paramflags::kVisible;
}

TParameter::TParameter(IParameterHost& host, const TSLNamedCollection& d)
    : Name(d.GetStringWithName("Name")), host_(host) {
  DescriptionLevel = d.GetIntegerWithName("Level");
  Caption = d.GetStringWithName("Caption").substr(0, kMaxCaption);
  Permission = static_cast<uint8_t>(d.GetIntegerWithName("Permission"));
  AppFlags = static_cast<uint32_t>(d.GetIntegerWithName("AppFlags"));
  HelpIndex = d.GetIntegerWithName("HelpIndex");
  AddrUsage = static_cast<uint16_t>(d.GetIntegerWithName("AddrUsage"));
  DisplayMode = OptionalText(d, "DisplayMode");
  // Every record type carries the key; an empty name means no flag.
  const std::string flag = OptionalText(d, "UseVFlag");
  // The parameter keeps the address of the flag that FindFlag returns by reference.
  if (!flag.empty()) VisibilityFlag = &host.FindFlag(flag);
  // A parameter whose application flags match the host's preload mask is marked fixed.
  if (HasAppFlags(host.PreLoadMask())) StateFlags |= paramflags::kFixed;
}

TParameter::~TParameter() = default;

// The request names ValueOwner, so an enum child stands for its enum parent.
void TParameter::RequestUpdate(TServiceClient* client) { host_.ParameterUpdate(ValueOwner(), client); }
void TParameter::RequestModify(TServiceClient* client) { host_.ParameterModify(ValueOwner(), client); }
void TParameter::Invalidate(TServiceClient* client) { host_.ParameterInvalidate(ValueOwner(), client); }

void TParameter::NotValid() const { throw Exception("Parameter not valid"); }

void TParameter::GetText(std::string& text, std::string& unitText, TUnitSystem) const {
  text.clear();
  unitText.clear();
}

// A kind without a value rejects text, while GetText above returns empty texts.
void TParameter::SetText(std::string_view, TUnitSystem) {
  throw Exception(std::string(ClassName()) + ".SetText: parameter has no value");
}

bool TParameter::GetBool() const { throw Exception(std::string(ClassName()) + ".GetBool: not a boolean parameter"); }

void TParameter::SetBool(bool) { throw Exception(std::string(ClassName()) + ".SetBool: not a boolean parameter"); }

int64_t TParameter::GetValue() const {
  const TDriveValue* value = DriveValue();
  if (value == nullptr || value->IsString())
    throw Exception(std::string(ClassName()) + ".GetValue: parameter has no integer value");
  // The check for an integer value comes before RequireValid, so a kind with no integer raises its
  // own message.
  RequireValid();
  return value->Current;
}

double TParameter::GetScaledValue(TUnitSystem) const { return static_cast<double>(GetValue()); }

std::string TParameter::GetString() const {
  throw Exception(std::string(ClassName()) + ".GetString: not a string parameter");
}

void TParameter::SetString(std::string_view) {
  throw Exception(std::string(ClassName()) + ".SetString: not a string parameter");
}

void TParameter::SetDefault(TUnitSystem) {}

void TParameter::GetUnit(double& factor, std::string& unitName, TUnitSystem) const {
  factor = 1.0;
  unitName.clear();
}

void TParameter::AddChild(TParameter& child) {
  // Each child is appended through lastChild_, so children keep the order they were added in, and
  // each sits one Level deeper than its parent.
  child.Parent = this;
  child.Level = static_cast<uint8_t>(Level + 1);
  child.NextSibling = nullptr;
  if (lastChild_ == nullptr) {
    FirstChild = &child;
  } else {
    lastChild_->NextSibling = &child;
  }
  lastChild_ = &child;
}

void TParameter::PrepareVisibility(bool) {
  if (Has(paramflags::kDrivesVisibility)) Set(paramflags::kFixed, true);
}

void TParameter::Commit() {
  TDriveValue* value = DriveValue();
  if (value == nullptr) return;
  // The first commit while the parameter is not valid counts as a change, even when the value is
  // equal.
  const bool changed = value->Commit() || !IsValid();
  Set(paramflags::kChanged, changed);
  Set(paramflags::kValid, true);
}

bool TParameter::Read(TTalkActor& actor, const TParameterPatterns& patterns) {
  const TDriveValue* value = DriveValue();
  if (value == nullptr) return false;
  const std::string payload = value->ReadPayload(AddrUsage);
  if (payload.empty()) return false;
  // Read returns true only when a command was queued; ReadDone then takes the answer.
  patterns.Read.Put(actor, payload);
  return true;
}

void TParameter::ReadDone(TTalkActor& actor, const TParameterPatterns& patterns) {
  TDriveValue* value = DriveValue();
  // A failed exchange leaves the value and the flags untouched.
  if (value == nullptr || actor.GetError() != 0) return;
  // An answer too short for the value leaves New as it was and skips Commit, so the parameter
  // stays as valid or invalid as before.
  if (value->TakeAnswer(patterns.Read.Get(actor))) Commit();
}

bool TParameter::Write(TTalkActor& actor, const TParameterPatterns& patterns) {
  const TDriveValue* value = DriveValue();
  if (value == nullptr) return false;
  const std::string payload = value->WritePayload(AddrUsage);
  if (payload.empty()) return false;
  patterns.Write.Put(actor, payload);
  return true;
}

void TParameter::WriteDone(TTalkActor& actor, const TParameterPatterns&) {
  if (DriveValue() == nullptr || actor.GetError() != 0) return;
  // WriteDone commits only when the usage has a write bit, which matches the cases where Write
  // sent a payload. That moves the New set by SetText into Current.
  if ((AddrUsage & (addrusage::kWriteRam | addrusage::kWriteRom)) != 0) Commit();
}

std::string TParameter::GetPath() const {
  std::string path;
  // Each ancestor adds its caption and a backslash, cut to 32 characters, root first. A root with
  // an empty caption, then "Motor", then this "Speed" give "Path: \Motor\Speed".
  for (const TParameter* p = Parent; p != nullptr; p = p->Parent) path = (p->Caption + "\\").substr(0, 32) + path;
  return "Path: " + path + Caption;
}

// Only ancestors are searched, never the parameter itself, and the nearest class directory wins.
TParameter* TParameter::FindClassDir() const {
  for (TParameter* p = Parent; p != nullptr; p = p->Parent)
    if (p->IsClassDir()) return p;
  return nullptr;
}

// The walk is depth first, each child before its children, and the parameter itself is not
// visited. Setting stop ends the whole walk, and Walk then returns true.
bool TParameter::Walk(const std::function<void(TParameter&, bool& stop)>& callback) {
  for (TParameter* child = FirstChild; child != nullptr; child = child->NextSibling) {
    bool stop = false;
    callback(*child, stop);
    if (stop || child->Walk(callback)) return true;
  }
  return false;
}

void TParameter::ForEachDescendant(bool includeSelf, const std::function<void(TParameter&, bool& stop)>& callback) {
  if (includeSelf) {
    bool stop = false;
    callback(*this, stop);
    if (stop) return;
  }
  Walk(callback);
}

// Only direct children are visited, and this walk has no way to stop early.
void TParameter::ForEachChild(const std::function<void(TParameter&)>& callback) {
  for (TParameter* child = FirstChild; child != nullptr; child = child->NextSibling) callback(*child);
}
