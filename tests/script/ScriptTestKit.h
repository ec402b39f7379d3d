#pragma once
// The fixture of the script tests: each test runs with its own reference
// manager and ends with every script object gone, so a test that leaks or
// over-releases fails even when its own checks pass.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "script/ObjectText.h"
#include "script/RefObj.h"
#include "script/SLObject.h"
#include "script/SLRef.h"
#include "tests/runtime/TaskTestKit.h"

class ScriptTest : public ::testing::Test {
 protected:
  ScriptTest() { slruntime::SetRefObjManager(&manager_); }
  ~ScriptTest() override { slruntime::SetRefObjManager(nullptr); }

  void TearDown() override {
    text_.reset();
    manager_.DrainPool();
    EXPECT_EQ(manager_.ObjectCount(), 0) << "script objects outlived the test";
    EXPECT_EQ(manager_.RefCount(), 0) << "retains and releases do not balance";
  }

  TSLObjectText& Text() {
    if (!text_) text_.emplace();
    return *text_;
  }
  // Decodes text and holds the result.
  TSLRef<TSLObject> Decode(const std::string& text, bool withDebugInfo = false) {
    return TSLRef<TSLObject>(Text().TextToObject(text, withDebugInfo));
  }
  std::string Encode(TSLObject* object) { return Text().ObjectToText(object); }
  // The message of the syntax error text raises, or "".
  std::string DecodeError(const std::string& text) {
    return RaisedText([&] { Decode(text); });
  }

  TRefObjManager manager_;

 private:
  std::optional<TSLObjectText> text_;
};
