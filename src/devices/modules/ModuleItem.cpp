/*
 * Builds a module's full name from its information node, turns that name into the path of its
 * parameter-tree definition file, and screens names before they become paths. It also decides
 * whether a configuration tree saved under one module name loads into another. For that, both
 * names are split into the part before the first "_", a version and a subversion, and these are
 * compared.
 */
#include "devices/modules/ModuleItem.h"

#include <charconv>
#include <optional>

#include "script/SLDictionary.h"
#include "talk/InfoNodeList.h"

TModuleItem::TModuleItem(const TInfoNodeItem& node)
    : Name(node.Text1()),
      Type(node.Text2()),
      Variant(node.Text3()),
      Version(node.Version()),
      SubVersion(node.SubVersion()),
      Kind(node.NodeType()) {
  // The other members are already set when FullName is built from them, since they are initialised
  // in the member list.
  FullName = MakeFullName(Name, Type, Version, SubVersion, Variant);
}

std::string TModuleItem::MakeFullName(const std::string& name, const std::string& type, uint32_t version,
                                      uint32_t subVersion, const std::string& variant) {
  // Name "Axis", type "Ctl", version 2, subversion 5 and variant "B" give "Axis_Ctl_V2S5_B";
  // without a variant the name is "Axis_Ctl_V2S5".
  std::string full = name + "_" + type + "_V" + std::to_string(version) + "S" + std::to_string(subVersion);
  if (!variant.empty()) full += "_" + variant;
  return full;
}

std::string TModuleItem::DefinitionFile(std::string_view fullName) {
  // The name is relative, inside the "ParTrees" folder, with a backslash separator.
  return "ParTrees\\" + std::string(fullName) + ".IN2";
}

bool TModuleItem::IsSafeFileName(std::string_view fullName) {
  // This rejects empty names, either separator, any "..", and an embedded NUL that could cut the
  // path short.
  return !fullName.empty() && fullName.find_first_of("\\/") == std::string_view::npos &&
         fullName.find("..") == std::string_view::npos && fullName.find('\0') == std::string_view::npos;
}

namespace {

struct TVersionPart {
  std::string_view name;  // before the first "_"
  uint64_t version = 0;
  uint64_t subVersion = 0;
};

std::optional<uint64_t> Decimal(std::string_view text) {
  uint64_t value = 0;
  if (text.empty()) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be digits that fit in 64 bits: "12a" fails on the trailing letter, and an
  // overflowing number fails with an error.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Name, then a type that is skipped, then "V" version "S" subversion up to
// the next "_" or the end.
std::optional<TVersionPart> SplitName(std::string_view full) {
  const size_t first = full.find('_');
  if (first == std::string_view::npos) return std::nullopt;
  const size_t second = full.find('_', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  std::string_view version = full.substr(second + 1);
  // The version part ends at the next "_", so a variant after it is ignored: "Axis_Ctl_V2S5_B"
  // gives "V2S5".
  version = version.substr(0, version.find('_'));
  // "V2S5" is the shortest form accepted: a "V", at least one digit, an "S" and at least one
  // digit.
  if (version.size() < 4 || version.front() != 'V') return std::nullopt;
  const size_t s = version.find('S');
  if (s == std::string_view::npos) return std::nullopt;
  // The front is "V", so the S is at index 1 or later. An S at index 1, as in "VS12", leaves major
  // empty, and the name is rejected.
  const auto major = Decimal(version.substr(1, s - 1));
  const auto minor = Decimal(version.substr(s + 1));
  if (!major || !minor) return std::nullopt;
  return TVersionPart{full.substr(0, first), *major, *minor};
}

}  // namespace

bool TModuleItem::IsCompatible(std::string_view fileTree, std::string_view moduleName, bool ignoreSubVersion) {
  // Identical names match even when neither follows the name_type_VxSy form.
  if (fileTree == moduleName) return true;
  const auto file = SplitName(fileTree);
  const auto module = SplitName(moduleName);
  if (!file || !module) return false;
  // File "Axis_Ctl_V2S5" loads into module "Axis_Drv_V2S7", since the type is ignored and 7 is at
  // least 5. It never loads into "Axis_Ctl_V3S5".
  if (file->name != module->name || file->version != module->version) return false;
  // A module "Axis_Ctl_V2S3" accepts the V2S5 file only when ignoreSubVersion is set.
  return ignoreSubVersion || module->subVersion >= file->subVersion;
}
