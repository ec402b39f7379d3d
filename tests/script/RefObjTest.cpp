// Reference counts, the autorelease pool and destruction.
#include <gtest/gtest.h>

#include "ScriptTestKit.h"
#include "script/SLArray.h"
#include "script/SLDictionary.h"
#include "script/Scalars.h"
#include "script/SmallObjectPool.h"

namespace {

// Counts its own destruction; optionally pools a new object while dying.
class TProbe : public TSLObject {
 public:
  // Exercises reference counting and the autorelease pool through the fixture's manager_. manager_
  // reports live objects, total references and pool entries, and drains the pool. An object
  // created with autoRelease true starts with one reference and one pool entry. Each drain
  // releases once per entry, so a pooled object survives a drain only if something else, such as a
  // container, holds a reference to it. TProbe increments a caller-owned counter when destroyed
  // and, if asked, pools a new probe from inside its destructor. That shows what a drain does with
  // entries added while it runs.
  TProbe(bool autoRelease, int* destroyed, bool poolOnDeath = false)
      : TSLObject(autoRelease), destroyed_(destroyed), poolOnDeath_(poolOnDeath) {}
  const char* ClassName() const override { return "TProbe"; }

 protected:
  ~TProbe() override {
    ++*destroyed_;
    // The new probe is created with autoRelease true, so it enters the pool while a drain may be
    // running.
    if (poolOnDeath_) new TProbe(true, destroyed_);
  }

 private:
  // Points to a counter owned by the test, which must outlive every probe using it.
  int* destroyed_;
  bool poolOnDeath_;
};

using RefObjTest = ScriptTest;

TEST_F(RefObjTest, PooledObjectDiesAtTheNextDrainUnlessAContainerHoldsIt) {
  int destroyed = 0;
  auto* loose = new TProbe(true, &destroyed);
  auto* kept = new TProbe(true, &destroyed);
  EXPECT_EQ(loose->GetRefCount(), 1);
  EXPECT_EQ(manager_.PoolCount(), 2u);
  {
    auto dictionary = MakeSLRef<TSLDictionary>();
    dictionary->AddObject("Kept", kept);
    // The drain releases both probes once. loose drops to zero and dies, while kept survives on
    // the dictionary's reference and dies when the dictionary goes out of scope.
    manager_.DrainPool();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(kept->GetRefCount(), 1);
    EXPECT_EQ(manager_.PoolCount(), 0u);
  }
  EXPECT_EQ(destroyed, 2);
}

TEST_F(RefObjTest, CountersFollowObjectsAndReferences) {
  int destroyed = 0;
  auto* unpooled = new TProbe(false, &destroyed);
  EXPECT_EQ(unpooled->GetRefCount(), 0);
  EXPECT_EQ(manager_.PoolCount(), 0u);
  new TProbe(true, &destroyed);
  EXPECT_EQ(manager_.ObjectCount(), 2);
  // The pooled probe counts one reference. The unpooled one starts at zero, so the total is 1.
  EXPECT_EQ(manager_.RefCount(), 1);
  unpooled->Retain();
  EXPECT_EQ(manager_.RefCount(), 2);
  // This brings unpooled back to zero, which destroys it; the drain then destroys the pooled
  // probe, for two in all.
  unpooled->Release();
  manager_.DrainPool();
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(manager_.ObjectCount(), 0);
  EXPECT_EQ(manager_.RefCount(), 0);
}

// Integers, reals and truth values that die are kept and handed out again by
// New; whatever is reused must look new: counter 0, the new value, nothing
// left of the old object's debug information or constancy, and the live
// count as if it had been destroyed and made afresh.
TEST_F(RefObjTest, DeadScalarsComeBackAsNewOnes) {
  const int32_t live = manager_.ObjectCount();
  TSLLongint* first = TSLLongint::New(5);
  // Retain followed by Release takes the counter to zero, and the integer dies. The live count
  // returns to the baseline even though its memory may be kept for reuse.
  first->SetDbgInfo(std::make_unique<TElmDbgInfo>(1, 2, 3, 4));
  first->Retain();
  first->Release();
  EXPECT_EQ(manager_.ObjectCount(), live);
  TSLRef<TSLLongint> second(TSLLongint::New(6));
  EXPECT_EQ(second->GetDbgInfo(), nullptr);
  auto* secondAddress = second.get();
  second.reset();
  EXPECT_EQ(manager_.ObjectCount(), live);
  TSLLongint* third = TSLLongint::New(7);
  // The address is compared only when the small-object pool is enabled, because otherwise no reuse
  // is promised.
  if (slmemory::PoolEnabled()) {
    EXPECT_EQ(third, secondAddress) << "the dead integer was not reused";
  }
  // An object from New starts with zero references and no pool entry, so it is freed explicitly.
  EXPECT_EQ(third->GetRefCount(), 0);
  EXPECT_EQ(third->GetInteger(), 7);
  EXPECT_EQ(manager_.ObjectCount(), live + 1);
  third->Free();

  TSLBoolean* constant = TSLBoolean::New(true);
  // A constant boolean that dies must not pass its constancy on to the next boolean from New.
  constant->MarkConstant();
  constant->Free();
  TSLRef<TSLBoolean> flag(TSLBoolean::New(false));
  EXPECT_FALSE(flag->HasKind(kSLKindConstant));
  EXPECT_FALSE(flag->GetValue());
  TSLRef<TSLDouble> real(TSLDouble::New(0.5));
  EXPECT_EQ(real->GetReal(), 0.5);
  flag.reset();
  real.reset();
  EXPECT_EQ(manager_.ObjectCount(), live);
}

TEST_F(RefObjTest, MisuseOfTheCounterIsRefused) {
  auto* text = new TSLString(false, "x");
  // Release and AutoRelease both refuse an object whose counter is already zero.
  EXPECT_EQ(RaisedText([&] { text->Release(); }), "TSLString.Release: reference counter is zero");
  EXPECT_EQ(RaisedText([&] { text->AutoRelease(); }),
            "TSLString.AutoRelease: reference counter is zero");
  {
    auto array = MakeSLRef<TSLArray>();
    array->Add(text);
    // Destroying what a container holds is refused and changes nothing.
    EXPECT_EQ(RaisedText([&] { text->Free(); }), "Error using reference counting");
    EXPECT_EQ(array->GetStringAtIndex(0), "x");
    array->Delete(0);
  }
  auto* unheld = new TSLString(false, "y");
  // An unheld object with zero references may be freed directly.
  unheld->Free();
}

TEST_F(RefObjTest, EveryPoolEntryCostsOneRelease) {
  int destroyed = 0;
  auto* probe = new TProbe(true, &destroyed);
  // One object now has two pool entries and two references. The drain releases it twice and
  // destroys it once.
  probe->Retain();
  probe->AutoRelease();
  EXPECT_EQ(manager_.PoolCount(), 2u);
  manager_.DrainPool();
  EXPECT_EQ(destroyed, 1);
}

TEST_F(RefObjTest, PoolGrowsPastItsInitialCapacity) {
  int destroyed = 0;
  for (int i = 0; i < 5000; ++i) new TProbe(true, &destroyed);
  EXPECT_EQ(manager_.PoolCount(), 5000u);
  manager_.DrainPool();
  EXPECT_EQ(destroyed, 5000);
}

TEST_F(RefObjTest, ObjectsPooledDuringADrainWaitForTheNextOne) {
  int destroyed = 0;
  // The probe pooled from the destructor is left for the next drain, so the first drain destroys
  // one probe and leaves one entry.
  new TProbe(true, &destroyed, true);
  manager_.DrainPool();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(manager_.PoolCount(), 1u);
  manager_.DrainPool();
  EXPECT_EQ(destroyed, 2);
}

TEST_F(RefObjTest, LongChainsOfContainersAreDestroyedWithoutRecursion) {
  // Far deeper than any stack would allow if each level destroyed the next.
  auto* outer = new TSLArray(false);
  // Only outer carries a reference from the test; each deeper array is held by the one before it.
  // Releasing outer must therefore free all 200001 arrays, as the zero object count confirms.
  outer->Retain();
  TSLArray* inner = outer;
  for (int i = 0; i < 200000; ++i) {
    auto* next = new TSLArray(false);
    inner->Add(next);
    inner = next;
  }
  outer->Release();
  EXPECT_EQ(manager_.ObjectCount(), 0);
}

}  // namespace
