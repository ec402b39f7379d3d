/*
 * Checks the debug output path and two helpers beside it. A TDebugFilterList of rows decides by
 * code whether a line passes. TDebugManager writes lines as "[code] text" into an IDebugSink memo,
 * but only once a memo is set, and drops codes the filter denies. It recovers from a memo that
 * throws, and calls channel subscribers with a writer when their channel is enabled. Lines written
 * on other threads are queued, up to kQueueLimit, until a drain runs. The object registry refuses
 * duplicate names, and the log window manager reports each window's opening and closing through
 * its hooks.
 */
#include <gtest/gtest.h>

#include <thread>

#include "app/log/DebugLog.h"
#include "app/log/DebugManager.h"
#include "app/log/LogWindowManager.h"
#include "app/registry/ObjectRegistry.h"
#include "tests/runtime/TaskTestKit.h"

namespace {

// Sink that records lines; failNext makes the next AppendLine throw once, and clears counts the
// Clear calls.
struct Memo : IDebugSink {
  void AppendLine(std::string_view line) override {
    if (failNext) {
      failNext = false;
      throw std::runtime_error("memo full");
    }
    lines.emplace_back(line);
  }
  void Clear() override {
    lines.clear();
    ++clears;
  }
  std::vector<std::string> lines;
  bool failNext = false;
  int clears = 0;
};

TEST(DebugFilter, DefaultListHidesOnlyTheStatusPolling) {
  TDebugFilterList filters;
  const struct {
    uint16_t code;
    uint8_t result;
  } cases[] = {{0, faAllow}, {1, faAllow}, {2, faAllow}, {0x0105, faAllow}, {0x0103, faDeny}, {0x0203, faDeny}};
  for (const auto& c : cases) EXPECT_EQ(filters.Evaluate(c.code), c.result) << c.code;
}

// These rows come after the three default ones. For 0x0105, "allow 01xx" is the last row that
// matches and has an action, so it beats "deny all", and the faNone row after it is skipped.
// 0x0205 is decided by "deny all".
TEST(DebugFilter, LastMatchingRowWithAnActionDecides) {
  TDebugFilterList filters;
  filters.Add({"deny all", 0, 0, faDeny});
  EXPECT_EQ(filters.Evaluate(0), faDeny);
  filters.Add({"allow 01xx", 0x0100, 0xFF00, faAllow});
  filters.Add({"no action", 0x0105, 0xFFFF, faNone});
  EXPECT_EQ(filters.Evaluate(0x0105), faAllow) << "a row without action changes nothing";
  EXPECT_EQ(filters.Evaluate(0x0205), faDeny);
  while (filters.Selected()) filters.Delete();
  EXPECT_TRUE(filters.Rows().empty());
  EXPECT_EQ(filters.Evaluate(0), faNone) << "an empty list lets nothing through";
}

// Deleting the last default row (index 2) selects the row before it, index 1; deleting index 0
// selects the row that moves into position 0.
TEST(DebugFilter, DeleteSelectsTheRowAtThePositionOrTheOneBefore) {
  TDebugFilterList filters;  // three rows
  filters.Select(2);
  filters.Delete();
  EXPECT_EQ(filters.Selected(), std::optional<size_t>(1));
  filters.Select(0);
  filters.Delete();
  EXPECT_EQ(filters.Selected(), std::optional<size_t>(0));
  EXPECT_EQ(filters.Rows()[0].Description, "deny status request");
  filters.Delete();
  EXPECT_EQ(filters.Selected(), std::nullopt);
  filters.Add({"x", 0, 0, faAllow});
  filters.Insert({"y", 1, 1, faDeny});
  EXPECT_EQ(filters.Rows()[0].Description, "y") << "inserted before the selected row";
  EXPECT_EQ(filters.Selected(), std::optional<size_t>(0)) << "and selected";
}

// "12345" is 0x12345, kept as 0x12345 & 0xFFFF = 0x2345; any number of leading zeros is accepted.
TEST(DebugFilter, DialogHexTextKeepsTheLow16Bits) {
  EXPECT_EQ(ParseFilterHex("0"), 0);
  EXPECT_EQ(ParseFilterHex("ffff"), 0xFFFF);
  EXPECT_EQ(ParseFilterHex("12345"), 0x2345);
  EXPECT_EQ(ParseFilterHex("00000000000000000103"), 0x0103);
  for (const char* bad : {"", "0x10", "1g", " 1", "-1"})
    EXPECT_EQ(RaisedText([&] { ParseFilterHex(bad); }),
              std::string("'") + bad + "' is not a valid hexadecimal number");
  // FilterHex pads to four upper-case digits; an action value outside the known ones reads as
  // Unknown.
  EXPECT_EQ(FilterHex(0x10a), "010A");
  EXPECT_EQ(FilterActionText(7), "Unknown");
}

TEST(DebugManager, LinesAreDroppedUntilThereIsAMemoAndThenFiltered) {
  TDebugManager manager;
  // The Debug* free functions write through this program-wide manager. It is set back to nullptr
  // before the local manager goes out of scope, and after that they write nowhere.
  SetProgramDebugManager(&manager);
  Memo memo;
  DebugInfo("too early");
  manager.SetOutputMemo(&memo);
  DebugInfo("hello");
  DebugWarning("careful");
  DebugError("broken");
  // The default filter denies 0x0103; the Info, Warning and Error lines carry the codes 0000, 0001
  // and 0002.
  manager.Output(1, 0x0103, "03 ");
  manager.Output(1, 0x0105, "05 ");
  EXPECT_EQ(memo.lines, (std::vector<std::string>{"[0000] ***INFO: hello", "[0001] ***WARNING: careful",
                                                  "[0002] ***ERROR: broken", "[0105] 05 "}));
  SetProgramDebugManager(nullptr);
  DebugInfo("after the manager went");
  EXPECT_EQ(memo.lines.size(), 4u);
}

TEST(DebugManager, FailingMemoIsClearedAndTheCallerNeverSeesIt) {
  TDebugManager manager;
  Memo memo;
  manager.SetOutputMemo(&memo);
  manager.Info("one");
  // The throw on "two" is caught inside the manager, which clears the memo (losing "one") and
  // keeps writing.
  memo.failNext = true;
  EXPECT_NO_THROW(manager.Info("two"));
  EXPECT_TRUE(memo.lines.empty());
  EXPECT_EQ(memo.clears, 1);
  manager.Info("three");
  EXPECT_EQ(memo.lines, (std::vector<std::string>{"[0000] ***INFO: three"}));
}

TEST(DebugManager, ChannelSubscriptions) {
  TDebugManager manager;
  std::vector<std::string> calls;
  int owner1 = 0, owner2 = 0;
  // Subscribe takes a channel, a callback and an owner pointer; the callback receives the owner,
  // and Unsubscribe matches on it.
  manager.Subscribe(0, [&](void*, const TDebugManager::Writer&) { calls.push_back("ch0"); }, &owner1);
  manager.Subscribe(9, [&](void*, const TDebugManager::Writer&) { calls.push_back("ch9"); }, &owner1);
  manager.Subscribe(1, [&](void* o, const TDebugManager::Writer&) { calls.push_back(o == &owner1 ? "a" : "?"); },
                    &owner1);
  EXPECT_TRUE(calls.empty()) << "subscribing to a disabled channel calls nothing";
  manager.EnableChannel(1);
  manager.EnableChannel(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "a"})) << "each enabling calls the subscribers";
  Memo memo;
  manager.SetOutputMemo(&memo);
  // Channel 1 is already enabled, so this callback runs at once; the default filter denies its
  // 0x0203 line.
  manager.Subscribe(1, [&](void*, const TDebugManager::Writer& w) { w(0x0203, "late "); w(0x0201, "b "); },
                    &owner2);
  EXPECT_EQ(memo.lines, (std::vector<std::string>{"[0201] b "})) << "an enabled channel calls at once";
  // Drops owner1's subscriptions; owner2's callback on channel 1 only writes to the memo, so calls
  // stays empty.
  manager.Unsubscribe(&owner1);
  calls.clear();
  manager.EnableChannel(1);
  EXPECT_TRUE(calls.empty()) << "a subscriber that went away is not called";
  manager.EnableChannel(0);
  EXPECT_FALSE(manager.ChannelEnabled(0));
}

TEST(DebugManager, LinesFromOtherThreadsArriveCompleteAndInOrderPerThread) {
  std::vector<std::function<void()>> posted;
  std::mutex postedLock;
  // The poster only collects the drain calls the manager asks for; the test runs them itself after
  // the writers finish.
  TDebugManager manager([&](std::function<void()> call) {
    std::lock_guard lock(postedLock);
    posted.push_back(std::move(call));
  });
  Memo memo;
  manager.SetOutputMemo(&memo);
  constexpr int kThreads = 4, kLines = 2000;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t)
    writers.emplace_back([&, t] {
      for (int i = 0; i < kLines; ++i) manager.Info(std::to_string(t) + ":" + std::to_string(i));
    });
  for (auto& w : writers) w.join();
  {
    std::lock_guard lock(postedLock);
    EXPECT_FALSE(posted.empty()) << "the main thread was asked to drain";
    for (auto& call : posted) call();
  }
  ASSERT_EQ(memo.lines.size(), static_cast<size_t>(kThreads * kLines));
  std::vector<int> next(kThreads, 0);
  for (const std::string& line : memo.lines) {
    // Every line starts with the 16-character prefix "[0000] ***INFO: ". A body such as "2:17"
    // gives thread 2 and index 17, which must be the next index expected for thread 2.
    const std::string body = line.substr(std::string("[0000] ***INFO: ").size());
    const int t = std::stoi(body.substr(0, body.find(':')));
    EXPECT_EQ(std::stoi(body.substr(body.find(':') + 1)), next[t]++) << "thread " << t;
  }
}

TEST(DebugManager, AFloodFromAnotherThreadIsBoundedAndReported) {
  TDebugManager manager;  // no poster: the lines wait for the main thread
  Memo memo;
  manager.SetOutputMemo(&memo);
  std::thread([&] {
    // Of kQueueLimit + 10 lines, 10 are dropped, so Drain writes kQueueLimit lines plus one
    // warning that counts the 10.
    for (size_t i = 0; i < TDebugManager::kQueueLimit + 10; ++i) manager.Info("x");
  }).join();
  manager.Drain();
  EXPECT_EQ(memo.lines.size(), TDebugManager::kQueueLimit + 1);
  EXPECT_EQ(memo.lines.back(), "[0001] ***WARNING: 10 debug lines were dropped");
}

TEST(DebugManager, HexBytes) {
  // Each byte becomes two upper-case hex digits and a space.
  EXPECT_EQ(HexBytes(std::string("\x03\xA1", 2)), "03 A1 ");
  EXPECT_EQ(HexBytes(""), "");
}

TEST(ObjectRegistry, DuplicateNameIsRefusedAndTheRegistryUnchanged) {
  TObjectRegistryManager registry;
  int a = 0, b = 0;
  registry.RegisterObject(&a, "MainScheduler", "MxScheduler", 1, 0);
  registry.RegisterObject(&b, "mainscheduler", "MxScheduler", 1, 0);  // names compare exactly
  // The refused registration leaves the two earlier entries in place.
  EXPECT_EQ(RaisedText([&] { registry.RegisterObject(&b, "MainScheduler", "X", 2, 3); }),
            "TObjectRegistryManager:RegisterObject: object with name 'MainScheduler' already registered");
  ASSERT_EQ(registry.Count(), 2u);
  EXPECT_EQ(registry.Items(0).Object, &a);
  EXPECT_EQ(registry.Find("MainScheduler")->TypeName, "MxScheduler");
}

TEST(LogWindowManager, OpensFeedsAndClosesThroughItsHooks) {
  THeadlessLogWindowFactory factory;
  std::vector<std::string> hooks;
  int aborts = 0;
  {
    TLogWindowManager manager(factory);
    manager.OnOpen = [&](IAppWindow& w) { hooks.push_back("open " + w.Caption()); };
    manager.OnClose = [&](IAppWindow& w) { hooks.push_back("close " + w.Caption()); };
    // Only Saving gets an abort callback, which counts aborts.
    ILogWindow* saving = manager.Open("Saving", [&](ILogWindow&) { ++aborts; }, nullptr);
    ILogWindow* loading = manager.Open("Loading", nullptr, nullptr);
    manager.AddLine(saving, "step 1");
    // Abort runs the window's callback once, and the lines written so far stay.
    static_cast<THeadlessLogWindow*>(saving)->Abort();
    EXPECT_EQ(static_cast<THeadlessLogWindow*>(saving)->Lines(), (std::vector<std::string>{"step 1"}));
    manager.Close(saving);
    manager.Close(saving);             // no longer open: nothing
    manager.AddLine(saving, "lost");   // nothing, and no use of the freed window
    EXPECT_EQ(manager.Windows(), (std::vector<ILogWindow*>{loading}));
  }
  // Leaving the block destroyed the manager, which closed the still-open Loading window through
  // OnClose.
  EXPECT_EQ(aborts, 1);
  EXPECT_EQ(hooks, (std::vector<std::string>{"open Saving", "open Loading", "close Saving", "close Loading"}));
}

}  // namespace
