#pragma once
// The task manager window's questions answered by the test: records the
// warnings asked and the beeps, answers with `answer`.
#include <functional>
#include <string>
#include <vector>

#include "script/host/ScrTaManList.h"

class FakeScrTaManQuestions : public IScrTaManQuestions {
 public:
  bool AskWarningYesNo(const std::string& text) override {
    asked.push_back(text);
    if (onAsk) onAsk();
    return answer;
  }
  void Beep() override { ++beeps; }

  std::vector<std::string> asked;
  // Runs while the question is open.
  std::function<void()> onAsk;
  bool answer = true;
  int beeps = 0;
};
