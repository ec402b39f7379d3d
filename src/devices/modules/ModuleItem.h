#pragma once
// One firmware module of the drive, named from its information block, and
// the rules that tie its full name to parameter-tree files: the definition
// file it needs, and which configuration trees it accepts.
#include <cstdint>
#include <string>
#include <string_view>

#include "script/SLRef.h"

class TInfoNodeItem;
class TSLDictionary;

class TModuleItem {
 public:
  TModuleItem() = default;
  // Name, type, variant, version and subversion of a module node.
  explicit TModuleItem(const TInfoNodeItem& node);

  // Name + "_" + Type + "_V" + Version + "S" + SubVersion, then "_" + Variant
  // when there is one.
  static std::string MakeFullName(const std::string& name, const std::string& type, uint32_t version,
                                  uint32_t subVersion, const std::string& variant);
  // The storage name of the module's parameter-tree definition file.
  static std::string DefinitionFile(std::string_view fullName);
  // A name read from the drive becomes a path: one that could leave the
  // "ParTrees" folder (a separator or "..") is never opened.
  static bool IsSafeFileName(std::string_view fullName);
  // Whether a configuration file's tree fileTree loads into a module named
  // moduleName: equal names; otherwise the same name before the first "_",
  // any type, the same version and a module subversion at least the file's
  // (any subversion when ignoreSubVersion).
  static bool IsCompatible(std::string_view fileTree, std::string_view moduleName, bool ignoreSubVersion);

  std::string FullName;
  std::string Name;
  std::string Type;
  std::string Variant;
  uint32_t Version = 0;
  uint32_t SubVersion = 0;
  uint16_t Kind = 0;
  TSLRef<TSLDictionary> Data;  // the definition file's root; none until loaded
};
