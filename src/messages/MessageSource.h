#pragma once
// One source of drive messages, from an entry of a firmware module's
// "MessageSources": the record ID it decodes, its caption for the "Source"
// column, and its definitions, the captions that a record's value selects.
#include <cstdint>
#include <string>
#include <vector>

#include "script/SLArray.h"
#include "script/SLRef.h"

class TSLDictionary;

struct TMessageChoice {
  int64_t Value = 0;
  std::string Caption;  // may hold "#...#" placeholders
};

struct TMessageDefinition {
  static constexpr int64_t kRadio = 4;  // the entry whose value equals the record's
  static constexpr int64_t kCheck = 6;  // every entry sharing a bit with the record's value
  int64_t Type = 0;
  std::vector<TMessageChoice> Choices;
};

class TMessageSource {
 public:
  // Missing keys leave their field empty or 0.
  explicit TMessageSource(const TSLDictionary& entry);

  std::string Name;
  std::string Caption;
  int64_t SourceID = 0;

  int DefinitionCount() const { return static_cast<int>(definitions_.size()); }
  // Raises "TMessageSource.Messages: Index out of bound." outside the range.
  const TMessageDefinition& Definition(int index) const;
  const std::vector<TMessageDefinition>& Definitions() const { return definitions_; }

 private:
  std::vector<TMessageDefinition> definitions_;
};
