#pragma once
// The debugger's stack views as data: the operand, dictionary and execution
// stacks and the namespace dictionary as trees of text rows, and the rows of
// the reference counters. The window only copies them into its tree views.
#include <string>
#include <vector>

class TSLObject;
class TContextStackInterface;
class TSLNamedCollection;

struct TScrTreeRow {
  std::string text;
  std::vector<TScrTreeRow> children;
};

namespace scrrows {

// The longest row text; longer ones keep their first 252 characters and "...".
constexpr size_t kMaxText = 255;

// One node's text: "name: " or "index: ", the value, then "[class]".
std::string NodeText(TSLObject* object, const std::string& label);
// The stack's entries from the top down (index 0 is the top), each with its
// contents below it.
std::vector<TScrTreeRow> StackRows(TContextStackInterface& stack);
// The dictionary's entries by name, each with its contents below it.
std::vector<TScrTreeRow> DictionaryRows(TSLNamedCollection& dictionary);
// "ObjectCount" and "RefCount" with the reference-object manager's counts.
std::vector<std::pair<std::string, std::string>> VarRows();

}  // namespace scrrows
