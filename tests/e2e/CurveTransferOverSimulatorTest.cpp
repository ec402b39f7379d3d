// Curves to the drive and back for real: the program logged in to the
// simulated drive with the shipped configuration; its curve service runs the
// installed transfer scripts, which must leave the drive's curve memory in
// its documented layout and read the same curves back. A read that fails for
// any reason must keep the curves the engineer had.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "curves/Curve.h"
#include "curves/CurveManager.h"
#include "curves/CurveService.h"
#include "curves/DataService.h"
#include "devices/Device.h"
#include "devices/ExecuteControl.h"
#include "devices/modules/ModuleService.h"
#include "script/Archive.h"
#include "script/SLDictionary.h"
#include "script/ScriptTaskInterface.h"
#include "talk/PortMap.h"
#include "tests/ErrorOf.h"
#include "tests/app/MainFormFixture.h"
#include "tests/drivesim/SimulatorProcess.h"

namespace {

namespace fs = std::filesystem;

// Base address of the curve memory the tests peek: the 16-byte header sits here, the directory
// starts 16 bytes later, and the setpoint data starts 0x1000 bytes in.
constexpr uint32_t kCurveMemory = 0x0E0000;

// Reads four bytes as a little-endian value, so 10 27 00 00 gives 10000; the top byte is cast
// before shifting by 24 so that a byte of 0x80 or more is not shifted into an int's sign bit; `at
// + 3` must lie inside `bytes`.
uint32_t Le32(const simtest::Bytes& bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// Each test gets its own simulator process, with COM1 mapped to the simulator's link and the
// installed parameter trees copied beside the program before RunSteps creates it with the shipped
// Simulator.ini.
class CurveTransfer : public MainFormFixture {
 protected:
  void SetUp() override {
    MainFormFixture::SetUp();
    ASSERT_TRUE(sim.Ready()) << sim.Stderr();
    TPortMap::Program().Set("COM1", sim.Link());
    fs::copy(fs::path(DV_PROGRAM_DATA_DIR) / "ParTrees", dir / "ParTrees");
  }

  // Logs in with the shipped configuration and runs the steps on the main
  // thread one after the other, each until it answers true; then closes
  // the program.
  void RunSteps(std::vector<std::function<bool()>> steps, int timeoutMs = 60000) {
    Create({"-NoAuto", "-INIFile:Simulator.ini"});
    size_t next = 0;
    std::function<void()> step = [&] {
      TDeviceManager& devices = form->DeviceManager();
      // Until Box1 exists and is started, and its curve service is started too, the step only
      // looks again, so no test step runs before the login is over.
      if (!devices.HasDevice("Box1") || devices.GetDevice("Box1").State() != dsStarted ||
          Curves().State() != ssStarted)
        return LookAgain(step);
      while (next < steps.size() && steps[next]()) ++next;
      // Every step that answers true in a row runs in the same pass; the first one that answers
      // false is asked again on the next look, so a wait such as IsIdle polls without blocking the
      // main thread.
      if (next < steps.size()) return LookAgain(step);
      while (!form->WindowList().empty()) form->UnregisterWindow(*form->WindowList().front().second);
    };
    // `step`, `next` and `steps` are captured by reference; they stay valid because Run only
    // returns once the program has ended.
    EXPECT_EQ(Run(timeoutMs, [&] { form->DeferAction(step); }), 0);
    EXPECT_EQ(next, steps.size()) << "steps done";
    // When the steps did not all finish, every debug line that is not line traffic (Tx:/Rx:) is
    // reported as a failure, so the program's own messages explain the stall.
    if (next < steps.size())
      for (const auto& line : debugSink.lines)
        if (line.find("Tx:") == std::string::npos && line.find("Rx:") == std::string::npos) ADD_FAILURE() << line;
  }

  TCurveService& Curves() {
    // A dynamic_cast to a reference throws std::bad_cast if the service is some other type.
    return dynamic_cast<TCurveService&>(form->DeviceManager().GetDevice("Box1").GetService("CurveService"));
  }
  const TCurveManager& Manager() { return *form->Services().Find<TCurveManager>(); }

  // A curve of the wizard, its parameters set by `setup`, n setpoints.
  void AddCurve(const std::string& name, const char* wizard, int n, const std::function<void(TCurve&)>& setup) {
    auto curve = std::make_unique<TCurve>(Manager());
    curve->SetName(name);
    // A null wizard leaves the curve without one, as "Plain" is built.
    if (wizard != nullptr) curve->SetWizard(*Manager().FindWizard(wizard));
    setup(*curve);
    // Setpoints are calculated only for n > 0; with 0 the curve keeps what `setup` gave it, such
    // as the four setpoints of "By hand".
    if (n > 0) curve->Calculate(n);
    Curves().AppendCurve(std::move(curve));
  }
  // The layout test counts 50 + 300 + 2024 + 4 + 2 setpoints for these five curves, so "Plain",
  // with time 2 and no wizard, is expected to hold two.
  void AddTestCurves() {
    AddCurve("Ramp up", "Ramp", 50, [](TCurve& c) {
      c.SetTime(0.25);
      c.SetEndPoint(120.5);
    });
    AddCurve("Move", "Point To Point", 300, [](TCurve& c) {
      c.SetStartPoint(-10);
      c.SetEndPoint(2500);
      c.SetMaxSpeed(8000);
      c.SetMaxStartAcc(50000);
      c.SetMaxStopAcc(20000);
    });
    AddCurve("Smooth", "Minimal Jerk", 2024, [](TCurve& c) {
      c.SetTime(3.000001);
      c.SetStartPoint(0.001234);
      c.SetEndPoint(-0.5);
    });
    AddCurve("By hand", "Manual", 0, [](TCurve& c) {
      c.SetSetpoints({1.5, -2.25, 1e6, 0.000125});
      c.SetCurveType("RotPosTime");
    });
    AddCurve("Plain", nullptr, 0, [](TCurve& c) { c.SetTime(2); });
  }

  // A step that starts the transfer, then one that waits for its end.
  std::vector<std::function<bool()>> Transfer(bool read) {
    // The first step starts the transfer and moves on at once; the second answers true only once
    // the service is idle again, which ends the transfer.
    return {[this, read] {
              read ? Curves().Read(false) : Curves().Write(false);
              return true;
            },
            [this] { return Curves().IsIdle(); }};
  }
  static void Append(std::vector<std::function<bool()>>& steps, std::vector<std::function<bool()>> more) {
    steps.insert(steps.end(), more.begin(), more.end());
  }

  struct TSaved {
    std::string name, type, wizard;
    std::vector<double> setpoints;
    double time;
    std::vector<std::pair<std::string, double>> parameters;
  };
  // Records, curve by curve in service order, what a round trip must keep: name, type, the
  // wizard's "Type" (empty without one), setpoints, time and those of the five wizard parameters
  // that are present.
  std::vector<TSaved> Snapshot() {
    std::vector<TSaved> saved;
    for (int i = 0; i < Curves().CurveCount(); ++i) {
      const TCurve& curve = *Curves().Curve(i);
      TSaved s{curve.Name(), curve.CurveType(), "", curve.Setpoints(), curve.Time(), {}};
      const TSLDictionary& info = curve.WizardInfo();
      if (info.NameExists("Type")) s.wizard = info.GetStringWithName("Type");
      // Only keys that exist are recorded, in the fixed order of this list, so two snapshots
      // compare pair by pair.
      for (const char* key : {"StartPoint", "EndPoint", "MaxSpeed", "MaxStartAcc", "MaxStopAcc"})
        if (info.NameExists(key)) s.parameters.emplace_back(key, info.GetNumberWithName(key));
      saved.push_back(std::move(s));
    }
    return saved;
  }
  // The curves equal within what the drive's scaled integers hold: half a
  // unit of the largest scale that fits the curve's biggest value.
  void ExpectSameCurves(const std::vector<TSaved>& expected, const std::vector<TSaved>& actual) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      const TSaved& e = expected[i];
      const TSaved& a = actual[i];
      SCOPED_TRACE(e.name);
      EXPECT_EQ(a.name, e.name);
      EXPECT_EQ(a.type, e.type);
      EXPECT_EQ(a.wizard, e.wizard);
      // The time is compared to 1e-6 whatever the scale.
      EXPECT_NEAR(a.time, e.time, 1e-6);
      double biggest = 0;
      for (double v : e.setpoints) biggest = std::max(biggest, std::fabs(v));
      for (const auto& [key, v] : e.parameters) biggest = std::max(biggest, std::fabs(v));
      // k is the largest power of ten, from 9 down, at which the biggest value still fits a signed
      // 32-bit integer. For "Move" the biggest is 50000: 50000 × 10^5 = 5e9 is too big, 50000 ×
      // 10^4 = 5e8 fits, so k = 4 and the tolerance is 0.00005. All zeros keep k = 9; values above
      // 2147483647 stop at k = 0 with tolerance 0.5.
      int k = 9;
      while (k > 0 && biggest * std::pow(10.0, k) > 2147483647.0) --k;
      const double tolerance = 0.5 * std::pow(10.0, -k) + 1e-12;
      ASSERT_EQ(a.setpoints.size(), e.setpoints.size());
      for (size_t j = 0; j < e.setpoints.size(); ++j) EXPECT_NEAR(a.setpoints[j], e.setpoints[j], tolerance) << j;
      ASSERT_EQ(a.parameters.size(), e.parameters.size());
      for (size_t j = 0; j < e.parameters.size(); ++j) {
        EXPECT_EQ(a.parameters[j].first, e.parameters[j].first);
        EXPECT_NEAR(a.parameters[j].second, e.parameters[j].second, tolerance);
      }
    }
  }

  // Replaces the installed reader by `script` (object text of a block).
  void UseReader(const std::string& script) {
    TStorageManager storage(dir.string() + "/");
    // The archive is opened in the test directory, so the copy the program loads gets the new
    // reader and the installation is untouched.
    TSLArchive archive(storage, (dir / "Archives" / "CurveCreator.sla").string(), false);
    TSLRef<TSLObject> object(TSLObjectText().TextToObject(script));
    // The old entry is removed before the new block is added under the same name and saved as
    // text.
    archive.RemoveEntry("CurveReader.sct");
    archive.AddEntry("CurveReader.sct", sfASCII, object.get());
    archive.Save();
    slruntime::RefObjManager().DrainPool();
  }

  simtest::SimulatorProcess sim;
};

TEST_F(CurveTransfer, WrittenCurvesReadBackAfterALocalDelete) {
  std::vector<TSaved> written, read;
  std::vector<std::function<bool()>> steps = {[&] {
    // Each test starts from a fresh simulator, so the service holds no curves yet.
    EXPECT_EQ(Curves().CurveCount(), 0);
    AddTestCurves();
    written = Snapshot();
    return true;
  }};
  Append(steps, Transfer(false));
  steps.push_back([&] {
    // An empty LastError means the write succeeded.
    EXPECT_EQ(Curves().LastError(), "");
    Curves().RemoveAllCurves();
    return true;
  });
  Append(steps, Transfer(true));
  steps.push_back([&] {
    EXPECT_EQ(Curves().LastError(), "");
    read = Snapshot();
    return true;
  });
  RunSteps(steps, 60000);
  ExpectSameCurves(written, read);

  // The memory in its documented layout: header, directory, setpoints.
  const simtest::Bytes header = sim.Peek(kCurveMemory, 16);
  // Header layout checked here: "CRV1" in bytes 0 to 3, the curve count as a 16-bit little-endian
  // value at 4, bytes used at 8 and a checksum at 12.
  ASSERT_EQ(header.size(), 16u);
  EXPECT_EQ(std::string(header.begin(), header.begin() + 4), "CRV1");
  EXPECT_EQ(header[4] | header[5] << 8, 5);
  const uint32_t used = Le32(header, 8);
  // (50 + 300 + 2024 + 4 + 2) × 4 = 2380 × 4 = 9520 bytes, four per setpoint.
  EXPECT_EQ(used, (50u + 300u + 2024u + 4u + 2u) * 4u);
  // 32 entries of 96 bytes are 3072 bytes, from offset 16 up to 0xC10, before the data at 0x1000.
  const simtest::Bytes directory = sim.Peek(kCurveMemory + 16, 32 * 96);
  const simtest::Bytes data = sim.Peek(kCurveMemory + 0x1000, used);
  // The checksum is the byte sum of the whole directory, used entries or not, plus the used data
  // bytes, wrapping modulo 2^32 as uint32_t does.
  uint32_t sum = 0;
  for (uint8_t b : directory) sum += b;
  for (uint8_t b : data) sum += b;
  EXPECT_EQ(Le32(header, 12), sum);
  // The second curve: "Move", point to point (4), 300 setpoints, after the
  // first curve's 50; its start point -10 at the largest scale that keeps
  // 8000 and 50000 in 32 bits (10^4).
  const size_t entry = 96;
  // Entry fields checked: the NUL-terminated name at 0, the curve type at 32, the wizard code at
  // 48, the setpoint count (16 bits) at 52.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&directory[entry])), "Move");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&directory[entry + 32])), "LinPosTime");
  EXPECT_EQ(directory[entry + 48], 4);
  EXPECT_EQ(directory[entry + 52] | directory[entry + 53] << 8, 300);
  EXPECT_EQ(directory[entry + 54], 4);
  // The data offset 200 is the first curve's 50 setpoints × 4 bytes.
  EXPECT_EQ(Le32(directory, entry + 60), 200u);
  // -10 at scale 10^4 is -100000.
  EXPECT_EQ(static_cast<int32_t>(Le32(directory, entry + 64)), -100000);
  EXPECT_EQ(static_cast<int32_t>(Le32(data, 200)), -100000) << "the first setpoint is the start point";
}

TEST_F(CurveTransfer, AFailedReadKeepsTheCurvesAndSaysWhy) {
  struct Case {
    const char* what;
    std::function<void()> spoil;  // after the write, before the read
    const char* error;
  };
  const std::vector<Case> cases = {
      {"a damaged byte", [&] { EXPECT_EQ(sim.Control("poke 0x0E1010 77"), "OK"); }, "CurveReader: curve memory corrupted"},
      {"the drive refusing the read", [&] { EXPECT_EQ(sim.Control("fail 0x30 0x04 1"), "OK"); },
       "CurveReader: reading the header failed (result 4)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TSaved> before, after;
    std::string error;
    std::vector<std::function<bool()>> steps = {[&] {
      AddTestCurves();
      return true;
    }};
    Append(steps, Transfer(false));
    steps.push_back([&] {
      EXPECT_EQ(Curves().LastError(), "");
      c.spoil();
      // The edit comes after the write and before the snapshot, so `before` holds 42, and after
      // the failed read the curves must still equal it.
      Curves().Curve(0)->SetSetpoint(1, 42.0);  // an unsaved edit the read must not lose
      before = Snapshot();
      return true;
    });
    Append(steps, Transfer(true));
    steps.push_back([&] {
      error = Curves().LastError();
      after = Snapshot();
      return true;
    });
    notifier.messages.clear();
    RunSteps(steps);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    // The failure is reported exactly once, and that message is the LastError text.
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_EQ(notifier.messages[0], error);
    ExpectSameCurves(before, after);
    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(after[0].setpoints[1], 42.0);
    // The fixture is torn down and set up again between cases, so the next case's RunSteps creates
    // the program anew.
    TearDown();
    SetUp();
  }
}

// What the reader answers is checked before anything is replaced.
TEST_F(CurveTransfer, AReaderAnswerThatIsNoCurveListChangesNothing) {
  const std::string curve =
      "[D /Info [D /Type 'NewCurve' /Version %V /Name 'A' ] /Data [D /CurveName 'A' /CurveType 'LinPosTime' "
      "/Data [A 0.0 1.0 ] /WizardInfo [D /Time 1.0 ] /XDimID 0 /YDimID 0 ] ]";
  // Only the first "%V" is replaced; the record holds exactly one.
  auto withVersion = [&](const char* version) {
    std::string text = curve;
    return text.replace(text.find("%V"), 2, version);
  };
  struct Case {
    std::string reader;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"[B pop [A " + withVersion("3") + " " + withVersion("2") + " ] ]",
       "curve 2: TCurve.CreateOpen: unknown type or version!"},
      {"[B pop 'no list' ]", "the curve reader did not answer an array"},
      {"[B pop [A [D /Info [D ] ] ] ]", "curve 1: not a dictionary with an \"Info\" and a \"Data\" dictionary"},
      {"[B pop 'the drive went away' raisese ]", "the drive went away"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reader);
    UseReader(c.reader);
    std::string error;
    int count = -1;
    std::vector<std::function<bool()>> steps = {[&] {
      AddCurve("Kept", "Ramp", 10, [](TCurve&) {});
      return true;
    }};
    Append(steps, Transfer(true));
    steps.push_back([&] {
      error = Curves().LastError();
      count = Curves().CurveCount();
      return true;
    });
    RunSteps(steps);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    // In every case the one curve added before the read is still there.
    EXPECT_EQ(count, 1);
    TearDown();
    SetUp();
  }
}

TEST_F(CurveTransfer, ANeverWrittenMemoryHoldsNoCurvesAndAReadDuringAWriteIsIgnored) {
  int countAfterRead = -1;
  uint8_t transferDuringWrite = 0;
  std::vector<std::function<bool()>> steps = {[&] {
    AddTestCurves();
    return true;
  }};
  // With five local curves and a zeroed memory, the read must leave none: a count of 0 shows they
  // were replaced.
  Append(steps, Transfer(true));  // the simulator's memory starts zeroed
  steps.push_back([&] {
    countAfterRead = Curves().CurveCount();
    AddTestCurves();
    // The write is started with true, and the step after the wait finds the debug flag set on the
    // script task.
    Curves().Write(true);
    Curves().Read(false);
    // The read asked for during the write leaves the transfer state at tsWriting.
    transferDuringWrite = Curves().Transfer();
    return true;
  });
  steps.push_back([&] { return Curves().IsIdle(); });
  steps.push_back([&] {
    EXPECT_TRUE(Curves().ScriptTask()->GetDebug()) << "the debug flag reaches the script task";
    EXPECT_EQ(Curves().ScriptTask()->GetContext()->GetScriptName(), "fdfd");
    return true;
  });
  RunSteps(steps, 60000);
  EXPECT_EQ(countAfterRead, 0);
  EXPECT_EQ(transferDuringWrite, TCurveService::tsWriting);
  // Byte 4 is the low byte of the header's curve count: 5 shows the write finished in spite of the
  // read request.
  EXPECT_EQ(sim.Peek(kCurveMemory + 4, 1).at(0), 5) << "the write went on";
}

TEST_F(CurveTransfer, CurvesTravelWithTheDriveConfiguration) {
  std::vector<TSaved> saved, loaded;
  const std::string file = (dir / "drive.tvc").string();
  auto modules = [&]() -> TModuleService& {
    return dynamic_cast<TModuleService&>(form->DeviceManager().GetDevice("Box1").GetService("ModuleService"));
  };
  RunSteps({[&] {
              // Only the curves and the object sector travel: the drive's
              // parameters would take most of the time.
              for (int i = modules().InterfaceCount() - 1; i >= 0; --i)
                if (modules().InterfaceAt(i).Name != "Curves" && modules().InterfaceAt(i).Name != "Objects")
                  modules().UnregisterDataInterface(modules().InterfaceAt(i));
              EXPECT_EQ(modules().InterfaceCount(), 2);
              AddTestCurves();
              saved = Snapshot();
              // The file name must be set before SaveAll and is kept for LoadAll.
              modules().FileName = file;
              modules().SaveAll();
              return true;
            },
            [&] { return modules().Operation() == TModuleService::opNone; },
            [&] {
              Curves().RemoveAllCurves();
              // The service holds no curves before LoadAll, so equal curves afterwards must have
              // been restored by the load.
              modules().LoadAll();
              return true;
            },
            [&] { return modules().Operation() == TModuleService::opNone; },
            [&] {
              loaded = Snapshot();
              auto& objects = dynamic_cast<TDataService&>(form->DeviceManager().GetDevice("Box1").GetService("DataService"))
                                  .Sector()
                                  .DataInterface();
              EXPECT_EQ(objects.TypeName(2), "MTStates");
              // Index 3 already lies out of bounds, and operation 6 is not a command the object
              // interface knows.
              EXPECT_EQ(testkit::ErrorOf([&] { objects.TypeName(3); }), "index out of bounds");
              TExecuteControl control;
              control.Operation = 6;
              EXPECT_EQ(testkit::ErrorOf([&] { objects.Execute(control); }), "TObjectDataInterface.Execute: unknown data command");
              return true;
            }},
           60000);
  ASSERT_EQ(saved.size(), 5u);
  ExpectSameCurves(saved, loaded);
}

}  // namespace
