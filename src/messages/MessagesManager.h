#pragma once
// The program's one messages manager: what every messages service of every
// device shares, the view its node opens.
class TApplicationViewFactory;

class TMessagesManager {
 public:
  // None without windows.
  TApplicationViewFactory* ViewFactory = nullptr;
};

// The program's manager (the messages subsystem installs it); none before.
TMessagesManager* ProgramMessagesManager();
void SetProgramMessagesManager(TMessagesManager* manager);
