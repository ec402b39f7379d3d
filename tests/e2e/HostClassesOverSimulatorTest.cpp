// The host classes that reach drives, from scripts run as script tasks in the
// program itself, logged in to the drive simulator: what the scripts do must
// show in the simulator's memory, flash and frame log.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "devices/Device.h"
#include "script/ObjectText.h"
#include "script/SLContextImpl.h"
#include "script/ScriptTaskInterface.h"
#include "talk/PortMap.h"
#include "tests/app/MainFormFixture.h"
#include "tests/drivesim/SimulatorProcess.h"

namespace {

struct TScriptOutcome {
  bool ran = false;
  bool failed = false;
  std::string error;
  std::string stack;  // object text, bottom first
};

class ScriptsOnDrive : public MainFormFixture {
 protected:
  void SetUp() override {
    MainFormFixture::SetUp();
    ASSERT_TRUE(sim.Ready()) << sim.Stderr();
    TPortMap::Program().Set("COM1", sim.Link());
    UseDriveProfile("[D /Name 'TalkService' /Profile 'ServiceProfiles\\Talk' ]",
                    "/Talk [D /Name 'TalkService' /Caption 'Communication' /Visible #0 ]");
  }

  // Starts a self-freeing script task; onFinish gets its outcome.
  void StartScript(const std::string& script, std::function<void(const TScriptOutcome&)> onFinish,
                   TScriptTaskInterface** started = nullptr) {
    TStorageManager& storage = form->StorageManager();
    TScriptTaskInterface* task = storage.CreateScriptTask();
    TSLRef<TSLObject> block(storage.DecodeStored("[B " + script + "\n]", 0, true));
    task->SetBlock(dynamic_cast<TSLBlock*>(block.get()));
    task->SetContext(storage.CreateContext(true).get());
    task->OnFinish = [onFinish](TScriptTaskInterface& t) {
      TScriptOutcome outcome;
      outcome.ran = true;
      outcome.failed = t.Failed;
      outcome.error = t.GetErrorMessage();
      TStackInterface& operands = t.GetContext()->OperandStack();
      for (int i = operands.Count() - 1; i >= 0; --i) {
        std::string text = TSLObjectText().ObjectToText(operands.Peek(i));
        while (!text.empty() && text.back() == ' ') text.pop_back();
        outcome.stack += (outcome.stack.empty() ? "" : " ") + text;
      }
      onFinish(outcome);
    };
    task->SetAutoFree(true);
    task->Start();
    if (started != nullptr) *started = task;
  }

  bool DriveStarted() {
    return form->DeviceManager().HasDevice("Box1") && form->DeviceManager().GetDevice("Box1").State() == dsStarted;
  }
  void CloseProgram() {
    while (!form->WindowList().empty()) form->UnregisterWindow(*form->WindowList().front().second);
  }

  // Logs in, runs the scripts one after the other (each may first call its
  // `before` on the main thread), then closes the program.
  std::vector<TScriptOutcome> RunOnDrive(const std::vector<std::string>& scripts,
                                         std::function<void(size_t)> before = nullptr, int timeoutMs = 30000) {
    std::vector<TScriptOutcome> outcomes;
    Create({"-NoAuto"});
    std::function<void()> next;
    std::function<void()> watch = [&] {
      if (!DriveStarted()) {
        LookAgain(watch);
        return;
      }
      next();
    };
    next = [&] {
      if (outcomes.size() == scripts.size()) {
        CloseProgram();
        return;
      }
      if (before) before(outcomes.size());
      StartScript(scripts[outcomes.size()], [&](const TScriptOutcome& outcome) {
        outcomes.push_back(outcome);
        form->DeferAction(next);
      });
    };
    EXPECT_EQ(Run(timeoutMs, [&] { form->DeferAction(watch); }), 0);
    return outcomes;
  }

  // Starts `first` once `ready`, aborts it as soon as it waits (then calls
  // `aborted`), runs `second` after the aborted task has ended, and closes
  // the program; answers both outcomes.
  std::vector<TScriptOutcome> AbortWhileWaitingThenRun(const std::string& first, const std::string& second,
                                                       std::function<bool()> ready,
                                                       std::function<void()> aborted = nullptr) {
    TScriptTaskInterface* waiting = nullptr;
    bool abortDone = false;
    std::vector<TScriptOutcome> outcomes;
    Create({"-NoAuto"});
    std::function<void()> step = [&] {
      if (waiting == nullptr) {
        if (ready())
          StartScript(first, [&](const TScriptOutcome& o) { outcomes.push_back(o); }, &waiting);
        return LookAgain(step);
      }
      if (!abortDone) {
        if (waiting->GetContext()->GetState() != csWaiting) return form->DeferAction(step);
        waiting->Abort();  // the task ends and frees the context, and with it the waiting instance
        abortDone = true;
        if (aborted) aborted();
        return form->DeferAction(step);
      }
      if (outcomes.size() < 1) return LookAgain(step);
      StartScript(second, [&](const TScriptOutcome& o) {
        outcomes.push_back(o);
        CloseProgram();
      });
    };
    EXPECT_EQ(Run(20000, [&] { form->DeferAction(step); }), 0);
    return outcomes;
  }

  simtest::SimulatorProcess sim;
};

TEST_F(ScriptsOnDrive, TalkInterfaceAndBlockClassesReachMemoryAndFlash) {
  const auto outcomes = RunOnDrive({
      // A word written and read back; the address of the last request.
      "/t 'Box1' TalkInterface def 4100 17185 t.WriteMemory t.GetResult 4100 t.ReadMemory t.GetData t.GetAddress",
      // Blocks to memory and back, as words, bytes and hexadecimal text.
      "/w 'Box1' BlockWriter def 25600 '0102A0B0c0d0' false w.WriteBlock w.GetResult w.GetSize "
      "/r 'Box1' BlockReader def 25600 3 r.ReadBlock r.GetResult r.GetData r.GetSize 2 r.GetHexData "
      "r.Reset 1 r.GetBinData",
      // Flash: erase the sector, write through Put and pieces, run the program and stop it.
      "/t 'Box1' TalkInterface def /w 'Box1' BlockWriter def 196608 t.EraseFlash t.GetResult "
      "196624 true w.Put 'A5' w.PutHexData '5A' w.PutData 'xy' w.PutBinData w.Execute w.GetResult w.GetSize "
      "73728 t.StartProgram t.GetResult 196608 t.EraseFlash t.GetResult t.StopProgram t.GetResult",
  });
  ASSERT_EQ(outcomes.size(), 3u);
  for (const auto& outcome : outcomes) EXPECT_FALSE(outcome.failed) << outcome.error;
  EXPECT_EQ(outcomes[0].stack, "0 17185 4100");
  EXPECT_EQ(outcomes[1].stack, "0 6 0 [A 513 45216 53440 ] 6 '0102' '\x01'");
  EXPECT_EQ(outcomes[2].stack, "0 0 4 0 7 0") << "erasing is refused while the program runs";
  EXPECT_EQ(sim.Control("peek 0x1004 2"), "OK 2143");
  EXPECT_EQ(sim.Control("peek 0x6400 6"), "OK 0102A0B0C0D0");
  EXPECT_EQ(sim.Control("peek 0x30010 4"), "OK A55A7879");
  const auto rx = sim.LogData("RX");
  EXPECT_NE(std::find(rx.begin(), rx.end(), "23 00 00 03"), rx.end()) << "the sector erase as the drive saw it";
}

TEST_F(ScriptsOnDrive, FailedBlockTransfersAreReportedAndTheNextOneWorks) {
  const auto outcomes = RunOnDrive(
      {
          // The drive refuses the block: the script sees the result and raises.
          "/w 'Box1' BlockWriter def [B 25600 '11223344' false w.WriteBlock w.GetResult dup 0 ne "
          "[B 'block at 25600 failed' raisese ] if ] [B /Msg get ] tryexcept "
          "25600 '55667788' false w.WriteBlock w.GetResult",
          // A refused read: the transfer fails, no data; the next read works.
          "/r 'Box1' BlockReader def 25600 2 r.ReadBlock r.GetResult 0 ne r.GetData "
          "25600 2 r.ReadBlock r.GetResult r.GetData",
          // Bad hexadecimal text never reaches the drive.
          "/w 'Box1' BlockWriter def [B 25600 '12G4' false w.WriteBlock ] [B /Msg get ] tryexcept "
          "[B '123' w.PutHexData ] [B /Msg get ] tryexcept",
      },
      [&](size_t index) {
        if (index == 0) {
          EXPECT_EQ(sim.Control("fail 0x31 0x06 1"), "OK");
        }
        if (index == 1) {
          EXPECT_EQ(sim.Control("fail 0x30 0x04 1"), "OK");
        }
        if (index == 2) {
          EXPECT_EQ(sim.Control("mark hex"), "OK");
        }
      });
  ASSERT_EQ(outcomes.size(), 3u);
  for (const auto& outcome : outcomes) EXPECT_FALSE(outcome.failed) << outcome.error;
  EXPECT_EQ(outcomes[0].stack, "'block at 25600 failed' 0") << "the failed block raised; the next one worked";
  EXPECT_EQ(outcomes[1].stack, "#1 [A ] 0 [A 26197 34935 ]");
  EXPECT_EQ(outcomes[2].stack,
            "'HexToBin: invalid hexadecimal character' 'HexToBin: length of string must be a multiple of 2'");
  EXPECT_EQ(sim.Control("peek 0x6400 4"), "OK 55667788");
  const auto log = sim.Log();
  const auto mark = std::find_if(log.begin(), log.end(),
                                 [](const std::string& l) { return l.find("MARK hex") != std::string::npos; });
  ASSERT_NE(mark, log.end());
  EXPECT_EQ(std::count_if(mark, log.end(), [](const std::string& l) { return l.rfind("RX ", 0) == 0; }), 0)
      << "nothing sent for the bad text";
}

TEST_F(ScriptsOnDrive, ScriptAbortedWhileItsTransferRunsLeavesTheProgramWorking) {
  bool delayed = false;
  const auto outcomes = AbortWhileWaitingThenRun(
      "/r 'Box1' BlockReader def 25600 64 r.ReadBlock 'not reached'",
      // After the late answer: the next script's read works.
      "/t 'Box1' TalkInterface def 700 wait 4096 t.ReadMemory t.GetResult t.GetData", [&] {
        if (!DriveStarted()) return false;
        if (!delayed) {
          EXPECT_EQ(sim.Control("delay 600 1"), "OK");
          delayed = true;
        }
        return true;
      });
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_TRUE(outcomes[0].failed);
  EXPECT_EQ(outcomes[0].error, "script task aborted");
  EXPECT_EQ(outcomes[0].stack, "");
  EXPECT_FALSE(outcomes[1].failed) << outcomes[1].error;
  EXPECT_EQ(outcomes[1].stack, "0 48879") << "0xBEEF, the simulator's test word";
}

// The serial channel's reception ends on another thread: bytes that arrive
// after the script was aborted and its instance freed must go nowhere, and
// the line must serve the next script.
TEST_F(ScriptsOnDrive, CommFreedWhileItsReceptionWaitsLeavesTheLineWorking) {
  simtest::SimulatorProcess line;
  ASSERT_TRUE(line.Ready()) << line.Stderr();
  const std::string open = "/c Comm def '" + line.Link() + "' 38400 c.Open /b 16 c.CreateBuffer def ";
  // Once the aborted task is gone (its instance with it, closing the line,
  // at the program's next turn), whatever is left on the line is taken
  // first; then a read-word frame.
  const auto outcomes = AbortWhileWaitingThenRun(
      open + "b 0 4 c.WaitForCount 'not reached'",
      "300 wait " + open + "b 100 64 c.WaitForCount 165 chr 4 chr add 32 chr add 16 chr add 0 chr add 16 chr add "
          "0 chr add c.SendString b 0 7 c.WaitForCount c.GetExpired b c.GetBuffer length c.Close",
      [] { return true; },
      [&] { EXPECT_EQ(line.Control("garbage 01020304"), "OK"); });  // what the freed reception waited for
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_EQ(outcomes[0].error, "script task aborted");
  EXPECT_FALSE(outcomes[1].failed) << outcomes[1].error;
  EXPECT_EQ(outcomes[1].stack, "#0 7");
}

TEST_F(ScriptsOnDrive, DeviceClassCreatesAssignsAndDestroysDevices) {
  TPortMap::Program().Set("COM2", "/nonexistent/dravoneth-test-port");
  const auto outcomes = RunOnDrive({
      "/d Device def d.GetDeviceCount 'Box1' d.AssignDevice 'DeviceName' d.GetDeviceVar "
      "d.GetServiceCount 0 d.GetServiceNames 'TalkService' 'ServiceStatus' d.GetServiceVar "
      "d.GetPortCount 0 d.GetPortNames 8 d.GetPortNames "
      "[B 0 'Box2' 'Drive' d.CreateDevice ] [B /Msg get ] tryexcept",
      // A device on a port without a drive fails to start and is not left behind.
      "/d Device def [B 'BaudRate' '115200' 'PortName' 'COM2' 2 'Box2' 'Drive' d.CreateDevice ] "
      "[B /Msg get ] tryexcept d.GetDeviceCount "
      "[B 'BaudRate' 'fast' 1 'Box3' 'Drive' d.CreateDevice ] [B /Msg get ] tryexcept d.GetDeviceCount",
      // Removing the logged-in device: the script goes on once it is gone.
      "/d Device def 'Box1' d.AssignDevice d.DestroyDevice d.GetDeviceCount "
      "[B 'DeviceName' d.GetDeviceVar ] [B /Msg get ] tryexcept",
  });
  ASSERT_EQ(outcomes.size(), 3u);
  for (const auto& outcome : outcomes) EXPECT_FALSE(outcome.failed) << outcome.error;
  EXPECT_EQ(outcomes[0].stack,
            "1 'Box1' 1 'TalkService' 'Started' 10 'COM1' 'OTP1' 'Device already assigend'");
  EXPECT_EQ(outcomes[1].stack,
            "'Device.CreateDevice: start-up of device @'Box2@' failed' 1 "
            "'Device.CreateDevice: invalid baud rate @'fast@'' 1");
  EXPECT_EQ(outcomes[2].stack, "0 'Device not assigend'");
  EXPECT_FALSE(form->DeviceManager().HasDevice("Box1"));
}

// The ports and motors come from the parameter trees of the modules the
// drive names, so the module service has to have read the drive first.
TEST_F(ScriptsOnDrive, DriveServiceNamesThePortsAndMotorsOfTheDrivesModules) {
  std::filesystem::copy(std::filesystem::path(DV_PROGRAM_DATA_DIR) / "ParTrees", dir / "ParTrees");
  UseDriveProfile("[D /Name 'TalkService' /Profile 'ServiceProfiles\\Talk' ] "
            "[D /Name 'ModuleService' /Profile 'ServiceProfiles\\Module' ] "
            "[D /Name 'DriveService' /Profile 'ServiceProfiles\\Drive' ]",
            "/Talk [D /Name 'TalkService' /Caption 'Communication' /Visible #0 ] "
            "/Module [D /Name 'ModuleService' /Caption 'Modules' /Visible #0 ] "
            "/Drive [D /Name 'DriveService' /Caption 'Drive' /Visible #0 ]");
  const auto outcomes = RunOnDrive({
      "/d DriveService def 'Box1' d.Connect d.PortCount 0 d.PortName 3 d.PortID 'X2' d.IndexOfPortName "
      "d.MotorCount 0 d.MotorName 1 d.IndexOfMotorID",
  });
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_FALSE(outcomes[0].failed) << outcomes[0].error;
  EXPECT_EQ(outcomes[0].stack, "4 'X1' 4 1 1 'M1' 0");
}

}  // namespace

namespace {

// A script's turns at the parameter service, logged in with the shipped
// parameter trees: values by name in the unit system, a modification, an
// update with nothing to read, the refusal while the drive's program runs,
// and the state checks.
TEST_F(ScriptsOnDrive, ParameterServiceReadsAndWritesParametersByName) {
  std::filesystem::copy(std::filesystem::path(DV_PROGRAM_DATA_DIR) / "ParTrees", dir / "ParTrees");
  UseDriveProfile("[D /Name 'TalkService' /Profile 'ServiceProfiles\\Talk' ] "
            "[D /Name 'ModuleService' /Profile 'ServiceProfiles\\Module' ] "
            "[D /Name 'StatusService' /Profile 'ServiceProfiles\\Status' ] "
            "[D /Name 'UnitService' /Profile 'ServiceProfiles\\Unit' ] "
            "[D /Name 'ParameterService' /Profile 'ServiceProfiles\\Parameter' ]",
            "/Talk [D /Name 'TalkService' /Caption 'Communication' /Visible #0 ] "
            "/Module [D /Name 'ModuleService' /Caption 'Modules' /Visible #0 ] "
            "/Status [D /Name 'StatusService' /Caption 'Status' /Visible #0 ] "
            "/Unit [D /Name 'UnitService' /Caption 'Units' /Visible #0 ] "
            "/Parameter [D /Name 'ParameterService' /Caption 'Parameters' /Visible #1 ]");
  const std::string catchIt = " ] [B /Msg get ] tryexcept ";
  const auto outcomes = RunOnDrive(
      {
          "/p ParameterService def 'Box1' p.Connect 'MotorPolePairs' p.GetParameterValue "
          "'MotorRatedCurrent' p.GetIntValue 'MotorRatedCurrent' p.GetParameterUnit 'MotorPolePairs' p.GetParameterUnit "
          "p.PrepareModify '6' 'MotorPolePairs' p.SetParameterValue p.ExecuteModify 'MotorPolePairs' p.GetIntValue "
          "p.PrepareUpdate 'MotorPolePairs' p.UpdateParameter p.ExecuteUpdate "
          "p.PrepareUpdate p.DiscardUpdate "
          "[B p.ExecuteUpdate" + catchIt + "[B '1' 'MotorPolePairs' p.SetParameterValue" + catchIt +
              "[B 'NoSuchParameter' p.GetParameterValue" + catchIt +
              "p.PrepareUpdate [B p.PrepareModify" + catchIt + "p.DiscardUpdate",
          // The drive's program runs (the status poll sees it within a second):
          // the write is refused and the script goes on.
          "1500 wait /p ParameterService def 'Box1' p.Connect "
          "p.PrepareModify '7' 'MotorPolePairs' p.SetParameterValue p.ExecuteModify 'MotorPolePairs' p.GetIntValue "
          "p.Disconnect [B 'MotorPolePairs' p.GetIntValue" + catchIt,
      },
      [&](size_t index) {
        if (index == 1) {
          EXPECT_EQ(sim.Control("status running=1"), "OK status=0xC000");
        }
      });
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_FALSE(outcomes[0].failed) << outcomes[0].error;
  EXPECT_EQ(outcomes[0].stack,
            "'4' 3000 'A' '' 6 'ExecuteUpdate isn@'t allowed in this state' 'SetParameterValue isn@'t allowed in this state' "
            "'select parameter before using GetParameterValue' 'Request isn@'t allowed in this state'");
  EXPECT_EQ(sim.Control("param? 0x1001"), "OK ram=6 rom=6");
  EXPECT_FALSE(outcomes[1].failed) << outcomes[1].error;
  EXPECT_EQ(outcomes[1].stack, "6 'ParameterService.GetIntValue: not connected'");
}

}  // namespace
