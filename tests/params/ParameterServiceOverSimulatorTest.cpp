// The parameter service against the simulated drive of the shipped data:
// the tree of every module after login with its values read one request
// per UPID, modify cycles with the running-controller refusal, faults on
// single requests and a lost line, parameter sets and the ".tvc" items.
#include <gtest/gtest.h>

#include "params/DirParameters.h"
#include "params/IntParameters.h"
#include "params/ParameterDataInterface.h"
#include "params/ParameterTreeData.h"
#include "tests/params/ParameterSimKit.h"

namespace {

using paramtest::ParameterDrive;

std::string Text(const TParameter& p, TUnitSystem system = usEnglish) {
  std::string text, unit;
  p.GetText(text, unit, system);
  return unit.empty() ? text : text + " " + unit;
}

uint32_t UpidOf(const std::string& readRequest) {  // "88 01 34 12"
  return static_cast<uint32_t>(std::stoul(readRequest.substr(9, 2) + readRequest.substr(6, 2), nullptr, 16));
}

TEST_F(ParameterDrive, LoginBuildsTheTreeAndReadsEveryValueOncePerUpid) {
  ASSERT_EQ(LogIn(), dsStarted) << (shown.empty() ? "" : shown.front());
  TParameterService& params = Params();
  const auto expected = paramtest::ExpectedParameters();
  ASSERT_GT(expected.size(), 2000u);
  EXPECT_EQ(params.ParameterCount(), static_cast<int>(expected.size()) + 1);  // and the root
  EXPECT_TRUE(shown.empty()) << shown.front();

  // Tree order is description order, module after module; one read each.
  // A parameter over a live signal reads the signal, not its default.
  const std::set<uint32_t> live = paramtest::LiveAddresses();
  ASSERT_FALSE(live.empty());
  std::vector<uint32_t> upids;
  for (const auto& row : expected) {
    TParameter& p = P(row.name);
    EXPECT_EQ(p.Has(paramflags::kReadPending), false);
    if (row.upid.empty()) {
      EXPECT_EQ(p.UPID, -1) << row.name;
      continue;
    }
    // A text directory reads with the text command at its ROM address.
    if (row.type != "CapDir") upids.push_back(static_cast<uint32_t>(std::stoul(row.upid, nullptr, 16)));
    ASSERT_TRUE(p.IsValid()) << row.name;
    if (!row.ram.empty() && live.count(static_cast<uint32_t>(std::stoul(row.ram, nullptr, 16))) != 0) continue;
    if (p.DriveValue()->IsString()) {
      EXPECT_EQ(p.GetString(), row.def) << row.name;
      continue;
    }
    EXPECT_EQ(std::to_string(p.GetValue()), row.def) << row.name;
    if (row.displayMode == "HEX") {
      EXPECT_EQ(Text(p), row.hex) << row.name;
    } else if (row.displayMode == "BIN") {
      EXPECT_EQ(Text(p), row.bin) << row.name;
    } else if (row.displayMode == "DEC") {
      EXPECT_EQ(Text(p), row.dec) << row.name;
    }
  }
  std::vector<uint32_t> read;
  for (const std::string& rx : Sent("88")) read.push_back(UpidOf(rx));
  EXPECT_EQ(read.size(), upids.size());
  for (size_t i = 0; i < std::min(read.size(), upids.size()); ++i)
    if (read[i] != upids[i]) {
      ADD_FAILURE() << "request " << i << " read " << read[i] << ", expected " << upids[i];
      break;
    }
  EXPECT_TRUE(sink.Has("LoadPreloadParameters"));
  EXPECT_FALSE(Sent("34").empty());

  // The modules' units reached the unit service and show in the tree.
  auto& units = dynamic_cast<TUnitService&>(Device().GetService("UnitService"));
  EXPECT_NE(units.FindDeviceUnit(1001), nullptr);
  EXPECT_EQ(params.GetAppFlag("SavePar"), 2u);
  EXPECT_GT(params.ClassDirCount(), 9);
}

TEST_F(ParameterDrive, ModifyWritesWithinLimitsAndWaitsForAStoppedController) {
  ASSERT_EQ(LogIn(), dsStarted);
  TParameter& pairs = P("MotorPolePairs");
  ASSERT_TRUE(Modify({{"MotorPolePairs", "8"}}));
  EXPECT_EQ(pairs.GetValue(), 8);
  EXPECT_EQ(sim.Control("param? 0x1001"), "OK ram=8 rom=8");
  const auto writes = Sent("89");
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.back(), "89 02 01 10 08 00");  // both copies, UPID 0x1001, the value

  // While the program runs a parameter without the running bit is refused
  // with the warning and nothing goes out; after a stop it is written.
  auto& status = dynamic_cast<TStatusService&>(Device().GetService("StatusService"));
  status.StartProgram();
  ASSERT_TRUE(PumpUntil([&] { return status.IsRunning(); }, 3000));
  const size_t before = Sent("89").size();
  ASSERT_TRUE(Modify({{"MotorPolePairs", "9"}}));
  EXPECT_EQ(Sent("89").size(), before);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), pairs.Caption + ": Before changing this parameter stop the controller.");
  EXPECT_FALSE(pairs.Has(paramflags::kWritePending));
  status.StopProgram();
  ASSERT_TRUE(PumpUntil([&] { return !status.IsRunning(); }, 3000));
  ASSERT_TRUE(Modify({{"MotorPolePairs", "9"}}));
  EXPECT_EQ(sim.Control("param? 0x1001"), "OK ram=9 rom=9");

  // Out of the parameter's limits nothing is set.
  EXPECT_THROW(pairs.SetText("65", usEnglish), EParameterMaxValueError);
}

// A text directory goes through the text commands, a 48-bit signed value
// through the parameter write with six bytes; both read back as written.
TEST_F(ParameterDrive, TextDirectoriesAnd48BitValuesWriteAndReadBack) {
  ASSERT_EQ(LogIn(), dsStarted);
  EXPECT_EQ(P("DeviceName").GetString(), "TVK-SIM");
  ASSERT_TRUE(Modify({{"DeviceName", "AXIS-7"}, {"PT1Fine", "-5"}}));
  const auto texts = Sent("35");
  ASSERT_FALSE(texts.empty());
  const auto writes = Sent("89");
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.back().substr(writes.back().size() - 17), "FB FF FF FF FF FF");
  ASSERT_TRUE(Update({"DeviceName", "PT1Fine"}));
  EXPECT_EQ(P("DeviceName").GetString(), "AXIS-7");
  EXPECT_EQ(P("PT1Fine").GetValue(), -5);
  EXPECT_EQ(modtest::ErrorOf([&] { P("DeviceName").SetText("A name far too long for it", usEnglish); }),
            "Text is too long. The maximum is 16 characters");
}

TEST_F(ParameterDrive, ClientsAreCheckedAndACycleWithNothingToSendEnds) {
  ASSERT_EQ(LogIn(), dsStarted);
  TServiceClient stranger;
  stranger.Connect(Params().Provider());
  EXPECT_EQ(modtest::ErrorOf([&] { Params().ParameterUpdate(P("MotorPolePairs"), &stranger); }),
            "TParameterService.ParameterUpdate: caller isn't the current client");
  stranger.Disconnect();
  bool refused = false;
  ASSERT_TRUE(Cycle([&] {
    refused = modtest::ErrorOf([&] { Params().ExecuteUpdate(&client); }) ==
              "TParameterService.ExecuteUpdate: not allowed in current state";
    Params().PrepareUpdate(&client);
    Params().ExecuteUpdate(&client);  // empty: the client is continued at once
  }));
  EXPECT_TRUE(refused);
  // A directory without a value only: skipped, and the cycle still ends.
  ASSERT_TRUE(Cycle([&] {
    Params().PrepareUpdate(&client);
    Params().ParameterUpdate(P("MotorData"), &client);
    Params().ExecuteUpdate(&client);
  }));
  EXPECT_EQ(Params().Cycle(), TParameterService::cyNone);
  // A save cycle transfers nothing and ends at once.
  ASSERT_TRUE(Cycle([&] {
    Params().PrepareSave(&client);
    Params().ExecuteSave(&client);
  }));
  EXPECT_EQ(Params().Cycle(), TParameterService::cyNone);
}

TEST_F(ParameterDrive, FailedRequestsLeaveTheirParametersNotValidAndTheNextCycleWorks) {
  ASSERT_EQ(LogIn(), dsStarted);
  ASSERT_EQ(sim.Control("fail 0x88 8 1 prefix=88010310"), "OK");  // MotorRatedCurrent, by its UPID
  ASSERT_EQ(sim.Control("drop 1 0x88"), "OK");
  const std::vector<std::string> names = {"MotorRatedCurrent", "MotorPeakCurrent", "MotorRatedVoltage"};
  ASSERT_TRUE(Update(names));
  int valid = 0;
  for (const auto& name : names) valid += P(name).IsValid() ? 1 : 0;
  EXPECT_EQ(valid, 1);
  ASSERT_TRUE(Update(names));
  for (const auto& name : names) EXPECT_TRUE(P(name).IsValid()) << name;
}

TEST_F(ParameterDrive, ALostLineEndsTheCycleInErrorWithoutHangingTheClient) {
  ASSERT_EQ(LogIn(), dsStarted);
  const std::vector<std::string> names = Readable(400);
  bool ended = false;
  const uint64_t before = Params().TransactionCount();
  StartUpdate(names, ended);
  ASSERT_TRUE(PumpUntil([&] { return Params().TransactionCount() > before + 100; }, 10000));
  sim.Control("hangup 60000", 50);  // the line stays away; the reply would come with the new one
  ASSERT_TRUE(PumpUntil([&] { return ended; }, 20000));
  EXPECT_EQ(Params().State(), ssError);
  EXPECT_EQ(Params().Cycle(), TParameterService::cyNone);
  for (const auto& name : names) EXPECT_FALSE(P(name).Has(paramflags::kReadPending)) << name;
}

TEST_F(ParameterDrive, ALogoutDuringACycleDropsItsAnswerAndLetsTheClientGo) {
  ASSERT_EQ(LogIn(), dsStarted);
  bool ended = false;
  const uint64_t before = Params().TransactionCount();
  StartUpdate(Readable(400), ended);
  ASSERT_TRUE(PumpUntil([&] { return Params().TransactionCount() > before + 50; }, 10000));
  int done = 0;
  Device().ShutDownServices([&](IDevice&) { ++done; });
  ASSERT_TRUE(PumpUntil([&] { return done == 1; }, 8000));
  EXPECT_EQ(Params().State(), ssStopped);
  const uint64_t stopped = Params().TransactionCount();
  Pump(2000);
  EXPECT_EQ(Params().TransactionCount(), stopped) << "nothing is taken or sent after the logout";
  EXPECT_TRUE(ended) << "the waiting client was let go";
}

TEST_F(ParameterDrive, AParameterSetWritesItsVisibilityDriversFirstAndLoadsBackTheSameRawValues) {
  ASSERT_EQ(LogIn(), dsStarted);
  TParameter* motor = Params().FindClassDir("Motor data");
  ASSERT_NE(motor, nullptr);
  TParameterTreeData set;
  bool done = false;
  set.GetData(Params(), *motor, [&] { done = true; });
  ASSERT_TRUE(PumpUntil([&] { return done; }, 5000));
  ASSERT_FALSE(set.Items.empty());
  EXPECT_EQ(set.TreeName, "SIMCORE_AX_V1S2");
  std::map<std::string, int64_t> raw;
  for (const auto& item : set.Items) {
    TParameter& p = P(item.Name);
    if (p.DriveValue() != nullptr && !p.DriveValue()->IsString()) raw[item.Name] = p.GetValue();
  }

  // A rotary motor shows its pole pairs, a linear one its pole pitch.
  EXPECT_TRUE(P("MotorPolePairs").IsVisible());
  EXPECT_FALSE(P("MotorPolePitch").IsVisible());
  ASSERT_TRUE(Modify({{"MotorPolePairs", "12"}, {"MotorType", "1"}}));
  EXPECT_FALSE(P("MotorPolePairs").IsVisible());
  EXPECT_TRUE(P("MotorPolePitch").IsVisible());
  const size_t before = Sent("89").size();
  done = false;
  set.SetData(Params(), [&] { done = true; });
  ASSERT_TRUE(PumpUntil([&] { return done; }, 5000));
  for (const auto& [name, value] : raw) EXPECT_EQ(P(name).GetValue(), value) << name;
  EXPECT_TRUE(P("MotorPolePairs").IsVisible());
  const auto writes = Sent("89");
  ASSERT_GT(writes.size(), before + 1);
  EXPECT_EQ(writes[before].substr(0, 12), "89 02 00 10 ") << "MotorType drives the flags: written first";
}

TEST_F(ParameterDrive, AConfigurationHoldsOneItemPerClassDirectoryAndLoadsBack) {
  ASSERT_EQ(LogIn(), dsStarted);
  TModuleService& modules = dynamic_cast<TModuleService&>(Device().GetService("ModuleService"));
  modtest::ProgramDir out;
  modules.FileName = out.path + "/drive.tvc";
  modules.SaveAll();
  ASSERT_TRUE(PumpUntil([&] { return modules.Operation() == TModuleService::opNone; }, 20000));
  ASSERT_EQ(static_cast<int>(modules.Items().size()), Params().ClassDirCount());
  const std::string saved = out.Read("drive.tvc");
  EXPECT_NE(saved.find("'Motor data'"), std::string::npos);
  EXPECT_NE(saved.find("/TreeName 'SIMCORE_AX_V1S2'"), std::string::npos);
  EXPECT_TRUE(sink.Has("Get Parameter Data Motor data"));

  ASSERT_TRUE(Modify({{"MotorPolePairs", "13"}}));
  // A thousand parameters go back: without the drive's flash delay per write.
  ASSERT_EQ(sim.Control("option pending.89=0"), "OK");
  modules.LoadAll();
  ASSERT_TRUE(PumpUntil([&] { return modules.Operation() == TModuleService::opNone; }, 20000));
  EXPECT_EQ(P("MotorPolePairs").GetValue(), 4);
  EXPECT_TRUE(shown.empty()) << shown.front();
}

}  // namespace
