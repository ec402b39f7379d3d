// Talk actors against a fake server queue: the transaction message they
// write, the decoding of the result message in record order, misuse, and
// the talk client's pattern registry and actor pool.
#include <gtest/gtest.h>

#include <string>

#include "talk/BasicTalkPatterns.h"
#include "talk/TalkConnection.h"
#include "tests/talk/TalkLoopKit.h"

namespace {

using Kit = TalkLoopKit;

// Members are built in declaration order after the TalkLoopKit base, so the fake server, the
// connection, the patterns on it and the pooled actor all use the same client; `done` counts every
// OnDone across a test.
class TalkActors : public ::testing::Test, public TalkLoopKit {
 protected:
  void SetUp() override {
    // The description is applied directly, so no open or login exchange is needed before records
    // are put.
    connection.ApplyDescription(Description(3, 2, 2, 255));
    actor->OnDone = [this](TTalkActor&) { ++done; };
  }
  // PumpUntil returns false when nothing completes in time, which is why callers wrap this in
  // ASSERT_TRUE.
  bool Completed() {
    return PumpUntil([&] { return done > 0; });
  }

  FakeTalkServer server{client};
  TTalkConnection connection{&client};
  TBasicTalkPatterns p{connection};
  std::unique_ptr<TTalkActor> actor = client.GetActor();
  int done = 0;
};

TEST_F(TalkActors, AllRecordsGoAsOneMessageAndAreDecodedInOrder) {
  p.ReadWord.Put(*actor, 0x1000, 1);
  p.ReadWord.Put(*actor, 0x1002, 2);
  p.ReadBlock.Put(*actor, 0x2000, 2, 3);
  // Execute returns before any reply, and the actor stays busy until the result message has been
  // decoded.
  actor->Execute();
  EXPECT_TRUE(actor->IsBusy());
  // No device opened: the handle no server hands out.
  EXPECT_EQ(server.Take(*this),
            "2\tFFFFFFFF\t4\t10\t0\t10\t0\r2\tFFFFFFFF\t4\t10\t2\t10\t0\r4\tFFFFFFFF\t5\t30\t0\t20\t0\t2");
  // One reply line per record, in record order; the second line carries only an error, so that
  // record keeps the user value 2 it was put with.
  server.Reply("2\t0\t4\t10\t0\t34\t12\r2\tB2\r4\t0\t4\t30\t0\tAA\tBB");
  ASSERT_TRUE(Completed());
  EXPECT_FALSE(actor->IsBusy());
  // Completion rewinds the cursor to record 0, so reading starts with the first record.
  EXPECT_EQ(actor->GetIndex(), 0u) << "rewound for the client";
  EXPECT_EQ(actor->GetError(), 0);
  // The answer bytes 34 and 12 are read low byte first, giving 0x1234.
  EXPECT_EQ(p.ReadWord.GetValue(*actor), 0x1234u);
  actor->Next();
  EXPECT_EQ(actor->GetError(), 0xB2);
  EXPECT_EQ(actor->GetUserValue(), 2u);
  actor->Next();
  EXPECT_EQ(actor->GetError(), 0);
  EXPECT_EQ(p.ReadBlock.Get(*actor), Kit::Bytes({0xAA, 0xBB}));
  // With three records, two Next calls from index 2 step past the end and throw; GetError at that
  // end position then throws as well.
  EXPECT_EQ(ErrorOf([&] { actor->Next(); actor->Next(); }), "TTalkActorImplementation.Next: end of data set");
  EXPECT_EQ(ErrorOf([&] { actor->GetError(); }), "Index Error");
}

TEST_F(TalkActors, SimpleCommandsShareOneTransactionId) {
  // The three commands all use one pattern, so each line starts with the same id and differs only
  // in its command byte.
  p.Logout.Put(*actor);
  p.StopProgram.Put(*actor);
  p.ResetDevice.Put(*actor);
  actor->Execute();
  EXPECT_EQ(server.Take(*this), "6\tFFFFFFFF\t1\t2\r6\tFFFFFFFF\t1\t21\r6\tFFFFFFFF\t1\t22");
  server.Reply("6\t0\t2\t2\t0\r6\t0\t2\t21\t0\r6\t0\t2\t22\t0");
  ASSERT_TRUE(Completed());
}

// A result message out of step with the records must not stop the actor's
// task: the records from the mismatch on get an error and the batch ends.
TEST_F(TalkActors, AWrongPatternIdFailsTheRestAndTheActorLivesOn) {
  p.ReadWord.Put(*actor, 0x1000);
  p.Status.Put(*actor, 0);
  p.ReadWord.Put(*actor, 0x1002);
  actor->Execute();
  server.Take(*this);
  // The second reply line has ReadWord's id where the Status record stands, and there is no third
  // line, so both remaining records get 0xBF.
  server.Reply("2\t0\t4\t10\t0\t1\t0\r2\t0\t4\t10\t0\t2\t0");
  ASSERT_TRUE(Completed());
  EXPECT_EQ(actor->GetError(), 0);
  actor->Next();
  EXPECT_EQ(actor->GetError(), 0xBF);
  actor->Next();
  EXPECT_EQ(actor->GetError(), 0xBF);

  // A fresh batch after Clear shows the mismatch left the actor usable.
  actor->Clear();
  p.ReadWord.Put(*actor, 0x1000);
  actor->Execute();
  server.Take(*this);
  server.Reply("2\t0\t4\t10\t0\t5\t0");
  // The fixture's counter is not reset, so the second completion is done == 2.
  ASSERT_TRUE(PumpUntil([&] { return done == 2; }));
  EXPECT_EQ(p.ReadWord.GetValue(*actor), 5u);
}

TEST_F(TalkActors, AStrayReplyIsDropped) {
  // A reply reaches the idle actor's queue without any Execute; after 20 pumps OnDone must not
  // have run.
  TMxMessage* stray = MxGetMessage();
  stray->SetString("2\t0\t4\t10\t0\t1\t0");
  actor->Clear();
  dynamic_cast<TTalkActorImplementation&>(*actor).ReplyQueue().PutMessage(stray);
  Pump(20);
  EXPECT_EQ(done, 0);
  p.ReadWord.Put(*actor, 0x1000);
  actor->Execute();
  server.Take(*this);
  server.Reply("2\t0\t4\t10\t0\t9\t0");
  ASSERT_TRUE(Completed());
  // The value 9 comes from the real reply, not the stray's 1.
  EXPECT_EQ(p.ReadWord.GetValue(*actor), 9u);
}

TEST_F(TalkActors, ABusyActorRefusesEveryChange) {
  p.ReadWord.Put(*actor, 0x1000);
  // No reply is sent, so the actor stays busy for every check below.
  actor->Execute();
  EXPECT_EQ(ErrorOf([&] { actor->Clear(); }), "TTalkActorImplementation.Clear: actor is busy");
  EXPECT_EQ(ErrorOf([&] { actor->Execute(); }), "TTalkActorImplementation.Execute: actor is busy");
  EXPECT_EQ(ErrorOf([&] { actor->Reset(); }), "TTalkActorImplementation.Reset: actor is busy");
  EXPECT_EQ(ErrorOf([&] { actor->Next(); }), "TTalkActorImplementation.Next: actor is busy");
  EXPECT_EQ(ErrorOf([&] { p.ReadWord.Put(*actor, 0); }), "TTalkActorImplementation.PutData: actor is busy");
  // ReturnActor clears the actor first, so its refusal carries the Clear message.
  EXPECT_EQ(ErrorOf([&] { client.ReturnActor(std::move(actor)); }), "TTalkActorImplementation.Clear: actor is busy");
}

TEST_F(TalkActors, RecordBufferGrowsInStepsAndShrinksOnClear) {
  auto& impl = dynamic_cast<TTalkActorImplementation&>(*actor);
  // A new actor starts with a 4096-byte record buffer.
  EXPECT_EQ(impl.Capacity(), 4096u);
  // Forty records of 200 data bytes do not fit in 4096, so the buffer grows, always by whole
  // multiples of 4096.
  for (int i = 0; i < 40; ++i) p.WriteBlock.Put(*actor, 0, std::string(200, 'x'));
  EXPECT_EQ(impl.Capacity() % 4096, 0u);
  EXPECT_GT(impl.Capacity(), 4096u);
  EXPECT_EQ(actor->GetCount(), 40u);
  EXPECT_EQ(actor->GetIndex(), 39u) << "the cursor stays on the record just put";
  // Clear empties the records and shrinks the buffer back to its starting size.
  actor->Clear();
  EXPECT_EQ(impl.Capacity(), 4096u);
  EXPECT_EQ(actor->GetCount(), 0u);
}

TEST_F(TalkActors, RecordAccessErrors) {
  // An empty actor has no record to read, so both accessors throw.
  EXPECT_EQ(ErrorOf([&] { actor->GetTalkService(); }),
            "TTalkActorImplementation.GetTalkService: tried to read at the end");
  TSimpleRecord small{};
  EXPECT_EQ(ErrorOf([&] { actor->GetData(sizeof small, &small); }), "TTalkActorImplementation.GetData: no more entries");
  p.Logout.Put(*actor);
  EXPECT_EQ(actor->GetTalkService(), &connection);
  EXPECT_EQ(actor->GetCommand(), 0x02);
  TWordRecord big{};
  // The record put by Logout has the size of a TSimpleRecord; reading or writing it with a larger
  // size throws, and the message names the real size.
  EXPECT_EQ(ErrorOf([&] { actor->GetData(sizeof big, &big); }),
            "TTalkActorImplementation.GetData: record size is " + std::to_string(sizeof small) + " bytes");
  EXPECT_EQ(ErrorOf([&] { actor->SetData(sizeof big, &big); }),
            "TTalkActorImplementation.SetData: record size is " + std::to_string(sizeof small) + " bytes");
}

TEST(TalkClientRegistry, IdsFollowRegistrationOrder) {
  // Constructing the kit registers the built-in patterns; ids 1 to 15 follow registration order,
  // and id 16 is still unused.
  TalkLoopKit kit;
  EXPECT_EQ(TLoginPattern::GetId(), 1);
  EXPECT_EQ(TGetWordPattern::GetId(), 2);
  EXPECT_EQ(TSimplePattern::GetId(), 6);
  EXPECT_EQ(TCopyBlockPattern::GetId(), 15);
  EXPECT_STREQ(kit.client.GetTalkPattern(13).Name, "TSetBitPattern");
  EXPECT_EQ(Kit::ErrorOf([&] { kit.client.GetTalkPattern(16); }), "TTalkClient.GetTalkPattern: no pattern with id 16");
  EXPECT_EQ(Kit::ErrorOf([&] { kit.client.RegisterTalkPattern(TGetWordPattern::PatternClass()); }),
            "TTalkClient.RegisterTalkPattern: TGetWordPattern is already registerd");
  // Further classes (a service's own) get the next ids, up to what a byte holds.
  std::vector<uint8_t> ids(300);
  // Each extra class gets its own id slot in `ids`, which registration fills in.
  std::vector<TTalkPatternClass> extra;
  for (size_t i = 0; i < ids.size(); ++i) extra.push_back({"TExtraPattern", &ids[i], nullptr, nullptr});
  kit.client.RegisterTalkPattern(extra[0]);
  EXPECT_EQ(ids[0], 16);
  // Ids run from 16 up: index 239 gets 16 + 239 = 255, the largest value a byte holds, so index
  // 240 is refused.
  for (size_t i = 1; i < 240; ++i) kit.client.RegisterTalkPattern(extra[i]);
  EXPECT_EQ(ids[239], 255);
  EXPECT_EQ(Kit::ErrorOf([&] { kit.client.RegisterTalkPattern(extra[240]); }),
            "TTalkClient.RegisterTalkPattern: pattern list is full");
}

TEST(TalkClientPool, ReturnedActorsAreReusedLastFirst) {
  TalkLoopKit kit;
  auto a = kit.client.GetActor();
  auto b = kit.client.GetActor();
  TTalkActor* first = a.get();
  TTalkActor* second = b.get();
  // The pool is last in, first out: b went back last, so it comes out first, then a.
  kit.client.ReturnActor(std::move(a));
  kit.client.ReturnActor(std::move(b));
  EXPECT_EQ(kit.client.PoolSize(), 2u);
  EXPECT_EQ(kit.client.GetActor().get(), second);
  auto again = kit.client.GetActor();
  EXPECT_EQ(again.get(), first);
  // Once the pool is empty, GetActor makes a new actor.
  EXPECT_NE(kit.client.GetActor().get(), nullptr) << "an empty pool makes a new one";

  // OtherActor overrides every method with a no-op; the pool still refuses it because it is not
  // the actor class the client hands out.
  struct OtherActor : TTalkActor {
    using TTalkActor::TTalkActor;
    TTalkConnection* GetTalkService() override { return nullptr; }
    void Clear() override {}
    void Execute() override {}
    void Reset() override {}
    void Next() override {}
    uint8_t GetError() override { return 0; }
    uint32_t GetUserValue() override { return 0; }
    uint8_t GetCommand() override { return 0; }
    bool IsBusy() const override { return false; }
    size_t GetIndex() const override { return 0; }
    size_t GetCount() const override { return 0; }
    void PutData(size_t, const void*) override {}
    void GetData(size_t, void*) override {}
    void SetData(size_t, const void*) override {}
  };
  EXPECT_EQ(Kit::ErrorOf([&] { kit.client.ReturnActor(std::make_unique<OtherActor>(kit.client)); }), "wrong actor class type");
}

}  // namespace
