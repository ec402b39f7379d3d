#pragma once
// Script snippets against the announced host classes, with script tasks on a
// hand-stepped main scheduler and a scratch directory that is also the
// current directory (scripts name their files relative to it).
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/install/ScriptClassOffers.h"
#include "script/host/HostWait.h"
#include "script/host/ScriptSubsystems.h"
#include "tests/script/host/ScriptTaskKit.h"

class HostFilesTest : public ScriptTaskTest {
 protected:
  void SetUp() override {
    ScriptTaskTest::SetUp();
    previousDir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    environment_.storage = &Storage();
    if (tasks_) services_.Provide(&*tasks_);
    environment_.services = &services_;
    THostWait::SetTaskManagerLookup([this] { return services_.Find<TScriptTaskManager>(); });
    TScriptClassOffers offers;
    TScriptStorageSubsystem().OfferScriptClasses(offers);
    offers.Announce(environment_);
  }
  void TearDown() override {
    THostWait::SetTaskManagerLookup(nullptr);
    services_.Withdraw(tasks_ ? &*tasks_ : nullptr);
    std::filesystem::current_path(previousDir_);
    ScriptTaskTest::TearDown();
  }

  std::string ReadFile(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  void WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }

  // The message of the error script raises, as the script itself catches it.
  std::string Caught(const std::string& script) {
    const std::string text = Run("[B " + script + " ] [B /Msg get ] tryexcept");
    if (text.size() < 2 || text.front() != '\'' || text.back() != '\'') return "not caught: " + text;
    std::string message;  // object text writes "'" as "@'" and "@" as "@@"
    for (size_t i = 1; i + 1 < text.size(); ++i) message += text[i] == '@' ? text[++i] : text[i];
    return message;
  }

  TProgramServices services_;
  THostEnvironment environment_;
  std::filesystem::path previousDir_;
};
