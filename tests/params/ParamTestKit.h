/*
 * Builds parameter objects for tests from object-text description dictionaries, with no running
 * service behind them. Description merges a fixed set of default keys with the caller's overrides,
 * and Dict parses that text into a dictionary. FakeHost is the IParameterHost that a registered
 * class's Make receives: it keeps names, units and visibility flags, and logs every update, modify
 * or invalidate request as text. Answer stands in for a drive reply by setting the drive value's
 * New field and committing it.
 */
#pragma once
// Parameters built from description dictionaries without a service: a host
// that keeps names, units and flags and records the requests it is given.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "params/DriveValue.h"
#include "params/Parameter.h"
#include "params/ParameterManager.h"
#include "params/VisibilityController.h"
#include "script/ObjectText.h"
#include "script/RefObj.h"
#include "script/SLDictionary.h"
#include "script/SLRef.h"
#include "tests/ErrorOf.h"
#include "units/DeviceUnit.h"

namespace paramtest {

using testkit::ErrorOf;

// When the text does not parse to a dictionary, the EXPECT_NE records a failure that quotes the
// text, and the returned ref holds null.
inline TSLRef<TSLDictionary> Dict(const std::string& text) {
  TSLRef<TSLObject> parsed(TSLObjectText().TextToObject(text));
  auto* dict = dynamic_cast<TSLDictionary*>(parsed.get());
  EXPECT_NE(dict, nullptr) << text;
  return TSLRef<TSLDictionary>(dict);
}

// The keys every record carries with harmless values; overrides (object
// text "/Key value ...") replace or add keys.
inline TSLRef<TSLDictionary> Description(const std::string& name, const std::string& overrides = "") {
  std::map<std::string, std::string> keys = {
      {"Name", "'" + name + "'"}, {"Level", "1"},      {"Caption", "'" + name + " caption'"},
      {"Permission", "51"},       {"AppFlags", "0"},   {"HelpIndex", "0"},
      {"AddrUsage", "11"},        {"DisplayMode", "''"}, {"UseVFlag", "''"},
      {"UPID", "4096"},           {"UUID", "1"},       {"RomAddress", "983040"},
      {"RamAddress", "8192"},     {"RomBitAddr", "0"}, {"RamBitAddr", "0"},
      {"MinValue", "0"},          {"MaxValue", "0"},   {"DefValue", "0"},
      {"ChildValue", "0"},        {"MaxSize", "31"},   {"SetVFlag", "[A ]"}};
  // The overrides are parsed on their own only to learn which keys they set. A default is written
  // only when its key is absent, so "/UUID 99" replaces UUID 1 instead of appearing twice.
  TSLRef<TSLDictionary> extra = Dict("[D " + overrides + " ]");
  std::string text = "[D ";
  for (const auto& [key, value] : keys)
    if (!extra->NameExists(key)) text += "/" + key + " " + value + " ";
  text += overrides + " ]";
  return Dict(text);
}

class FakeHost : public IParameterHost {
 public:
  void AddName(const std::string& name, TParameter& parameter) override {
    // emplace keeps the first pointer, so a name registered twice on one host throws instead of
    // being replaced.
    if (!names.emplace(name, &parameter).second) throw Exception("name " + name + " taken");
  }
  const TDeviceUnit* FindUnit(int64_t uuid) const override {
    const auto found = units.find(uuid);
    // A UUID with no emplaced unit yields nullptr, as with the UUID 99 the model tests use.
    return found == units.end() ? nullptr : &found->second;
  }
  TVisibilityFlag& FindFlag(std::string_view name) override { return flags.Find(name); }
  uint32_t PreLoadMask() const override { return preLoad; }
  TModelItem* NewTreeItem(TParameter&) override { return nullptr; }
  // Each request hook only appends "update", "modify" or "invalidate" and the name, so a test can
  // compare the exact sequence.
  void ParameterUpdate(TParameter& p, TServiceClient*) override { requests.push_back("update " + p.Name); }
  void ParameterModify(TParameter& p, TServiceClient*) override { requests.push_back("modify " + p.Name); }
  void ParameterInvalidate(TParameter& p, TServiceClient*) override { requests.push_back("invalidate " + p.Name); }

  // Makes a parameter of a registered type.
  std::unique_ptr<TParameter> Make(const std::string& type, const std::string& name,
                                   const std::string& overrides = "") {
    // The standard classes are registered only while "TUInt16Parameter" has no short name, so
    // repeated Make calls avoid the duplicate-registration error.
    if (classes.GetClassName("TUInt16Parameter").empty()) classes.RegisterStandardClasses();
    TSLRef<TSLDictionary> d = Description(name, overrides);
    auto made = classes.GetParameterClass(type).Make(*this, *d);
    // Because Make also registers the name, two Make calls with the same name on one host throw.
    AddName(made->Name, *made);
    return made;
  }

  std::map<std::string, TParameter*> names;
  std::map<int64_t, TDeviceUnit> units;
  TVisibilityController flags;
  // PreLoadMask returns this value, and under it a parameter made with /AppFlags 1 is expected to
  // be fixed.
  uint32_t preLoad = 1;
  std::vector<std::string> requests;
  TParameterManager classes;
};

// A value as the drive would have answered it.
inline void Answer(TParameter& p, int64_t value) {
  TDriveValue* v = p.DriveValue();
  // ASSERT_NE returns from this void function on a null drive value, so the value is never set.
  ASSERT_NE(v, nullptr);
  v->New = value;
  p.Commit();
}

}  // namespace paramtest
