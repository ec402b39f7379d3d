#pragma once
// Runs script snippets headless in a fresh storage manager and answers the
// final operand stack as object text (bottom first, separated by blanks) or
// "!" and the message of the runtime error.
#include <optional>
#include <string>

#include "script/SLHeadlessRun.h"
#include "script/StorageManager.h"
#include "tests/script/ScriptTestKit.h"

class InterpTest : public ScriptTest {
 protected:
  void TearDown() override {
    run_.reset();
    storage_.reset();
    ScriptTest::TearDown();
  }

  TStorageManager& Storage() {
    if (!storage_) storage_.emplace("/tmp/");
    return *storage_;
  }
  TSLHeadlessRun& Runner() {
    if (!run_) run_.emplace(Storage());
    return *run_;
  }


 public:
  std::string Run(const std::string& script) {
    const TSLRunOutcome outcome = Runner().RunText(script);
    if (!outcome.ok) {
      const std::string marker = "Runtime error: ";
      const size_t at = outcome.error.find(marker);
      return "!" + (at == std::string::npos ? outcome.error : outcome.error.substr(at + marker.size()));
    }
    std::string joined;
    for (const std::string& value : outcome.stack) joined += (joined.empty() ? "" : " ") + value;
    return joined;
  }

 private:
  std::optional<TStorageManager> storage_;
  std::optional<TSLHeadlessRun> run_;
};

struct SnippetCase {
  const char* script;
  const char* expected;
};

inline std::ostream& operator<<(std::ostream& out, const SnippetCase& c) { return out << c.script; }
