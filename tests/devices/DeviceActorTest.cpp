/*
 * Tests the job ring of a device actor and the actor itself. The actor queues each request as a
 * job and hands only one job at a time to its talk interface. On each completion it reports
 * result, word and caller value to the job's callback, then starts the next job. FakeTalk records
 * every run and holds its completion until the test calls Complete, oldest first.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "devices/DeviceActor.h"
#include "devices/DeviceMessages.h"
#include "runtime/Exception.h"
#include "tests/runtime/TaskTestKit.h"

namespace {

// A talk actor the test completes by hand.
struct FakeTalk : IDeviceActorTalk {
  // Records the request as "pattern/command/address/value" and keeps its completion for Complete.
  void Run(TPattern pattern, uint8_t command, const std::string& address, const std::string& value,
           Completion done) override {
    runs.push_back(std::to_string(pattern) + "/" + std::to_string(command) + "/" + address + "/" + value);
    pending.push_back(std::move(done));
  }
  // The oldest completion is taken out before it is called, so any run it triggers is appended
  // behind the remaining ones.
  void Complete(uint8_t result, uint32_t word = 0) {
    Completion done = std::move(pending.front());
    pending.erase(pending.begin());
    done(result, word);
  }
  std::vector<std::string> runs;
  std::vector<Completion> pending;
};

// A ring of 3 records holds at most 2 jobs. From the second pass on, the loop removes the job
// before the one it just inserted, so the indexes wrap past the end. Job 4 remains afterwards, one
// more insert fills the ring, and further GetNewJob or Insert calls raise FULL.
TEST(ClientJobQueue, ARingKeepsOneRecordFreeAndReportsMisuse) {
  TClientJobQueue ring(3);
  EXPECT_EQ(RaisedText([&] { ring.GetTopJob(); }), "TClientJobQueue.GetTopJob: EMPTY");
  EXPECT_EQ(RaisedText([&] { ring.DeleteHead(); }), "TClientJobQueue.DeleteHead: EMPTY");
  for (int i = 0; i < 5; ++i) {  // wraps round
    ring.GetNewJob().CallerValue = i;
    ring.Insert();
    if (i >= 1) {
      EXPECT_EQ(ring.GetTopJob().CallerValue, i - 1);
      ring.DeleteHead();
    }
  }
  ring.GetNewJob();
  ring.Insert();
  EXPECT_TRUE(ring.Full());
  EXPECT_EQ(RaisedText([&] { ring.GetNewJob(); }), "TClientJobQueue.GetNewJob: FULL");
  EXPECT_EQ(RaisedText([&] { ring.Insert(); }), "TClientJobQueue.Insert: FULL");
  EXPECT_EQ(ring.Count(), 2u);
}

TEST(DeviceActor, JobsRunOneAfterAnotherWithTheirPatternsAndCommands) {
  FakeTalk talk;
  std::vector<std::string> done;
  auto record = [&](void* owner, uint8_t result, uint32_t word, int64_t value) {
    done.push_back(std::to_string(owner == &talk) + ":" + std::to_string(result) + ":" + std::to_string(word) + ":" +
                   std::to_string(value));
  };
  TDeviceActor actor(7, talk);
  actor.StartProgram("100", &talk, 1, record);
  actor.StopProgram(&talk, 2, record);
  actor.ResetDevice(&talk, 3, record);
  actor.EraseFlash("200", &talk, 4, record);
  actor.ReadWord("300", &talk, 5, record);
  actor.WriteWord("400", "17", &talk, 6, record);
  actor.WriteFlashWord("500", "18", &talk, 7, record);
  // Seven jobs are accepted, so an eighth raises FULL.
  EXPECT_EQ(RaisedText([&] { actor.StopProgram(nullptr, 0, record); }), "TClientJobQueue.GetNewJob: FULL");
  ASSERT_EQ(talk.runs.size(), 1u);  // one at a time
  EXPECT_TRUE(actor.Busy());
  // Each completion ends the running job and starts the next. The second job, StopProgram, ends
  // with 0x81, recorded as 129. Every completion passes the word 0x1234, which is 4660.
  for (int i = 0; i < 7; ++i) talk.Complete(static_cast<uint8_t>(i == 1 ? 0x81 : 0), 0x1234);
  using P = IDeviceActorTalk;
  auto run = [](int pattern, int command, const char* address, const char* value) {
    return std::to_string(pattern) + "/" + std::to_string(command) + "/" + address + "/" + value;
  };
  EXPECT_EQ(talk.runs, (std::vector<std::string>{run(P::tpAddrAction, 32, "100", ""), run(P::tpSimple, 33, "", ""),
                                                 run(P::tpSimple, 34, "", ""), run(P::tpAddrAction, 35, "200", ""),
                                                 run(P::tpGetWord, 16, "300", ""), run(P::tpSetWord, 17, "400", "17"),
                                                 run(P::tpSetWord, 18, "500", "18")}));
  // Only the read-word job hands over the word read.
  EXPECT_EQ(done, (std::vector<std::string>{"1:0:0:1", "1:129:0:2", "1:0:0:3", "1:0:0:4", "1:0:4660:5", "1:0:0:6",
                                            "1:0:0:7"}));
  EXPECT_FALSE(actor.Busy());
  EXPECT_TRUE(actor.Jobs().Empty());
}

// FakeTalk still holds the completion after the actor is destroyed, and calling it then must not
// reach the job's callback.
TEST(DeviceActor, ACompletionAfterTheActorWentIsIgnored) {
  FakeTalk talk;
  int calls = 0;
  {
    TDeviceActor actor(2, talk);
    actor.ResetDevice(nullptr, 0, [&](void*, uint8_t, uint32_t, int64_t) { ++calls; });
  }
  talk.Complete(0);
  EXPECT_EQ(calls, 0);
}

}  // namespace
