#pragma once
// Reference counting of script objects. Every script value is a heap object
// shared by any number of holders: a holder Retains what it keeps and Releases
// what it drops, and the object dies when its counter returns to 0. A new
// object may instead start in the autorelease pool, which the process-wide
// manager drains once a second (start-up's housekeeping task), so results can
// be handed out without an owner.
//
// Script objects live on the main thread only; nothing here is locked.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "script/SmallObjectPool.h"

class TRefObjManager;

namespace slruntime::detail {
void MakeCurrent(TRefObjManager* next);
}  // namespace slruntime::detail

class TRefObj {
 public:
  TRefObj(const TRefObj&) = delete;
  TRefObj& operator=(const TRefObj&) = delete;

  virtual const char* ClassName() const { return "TRefObj"; }

  void Retain();
  // Destroys the object when the counter reaches 0.
  void Release();
  // Hands one reference to the pool; the next drain releases it.
  void AutoRelease();
  // Destroys an object that nobody holds (a fresh object a failed store
  // could not place); refused while the counter is not 0.
  void Free();

  int32_t GetRefCount() const { return refCount_; }

  // Script objects come from the small-object pool.
  static void* operator new(size_t size) { return slmemory::Allocate(size); }
  static void operator delete(void* block, size_t size) noexcept { slmemory::Free(block, size); }

 protected:
  // With autoRelease the object starts with counter 1 in the pool, otherwise
  // with counter 0 outside it (the first container that stores it owns it).
  explicit TRefObj(bool autoRelease);
  // Only Release, Free and the manager destroy objects.
  virtual ~TRefObj();

  // A class whose dead instances are worth keeping for reuse (the scalars
  // that arithmetic and comparisons make by the million) marks its objects
  // here; an object that dies is then offered to Recycle before it is
  // destroyed. Builds that leave memory to the general allocator (for the
  // sanitizers) recycle nothing, so every dead object is really freed.
  void SetRecyclable() { recyclable_ = slmemory::kPoolEnabled; }
  // Keeps the dead object (counter 0) for reuse and answers true, or
  // answers false to have it destroyed.
  virtual bool Recycle() { return false; }
 public:
  // A recycled object is not live: it leaves the manager's object count
  // when kept and comes back when reused (or freed).
  static void CountRecycled();
  static void CountReused();

 private:
  friend class TRefObjManager;
  // Release from counter 1 or 0: destroys, or refuses.
  void ReleaseLast();
  // The end of an object whose counter reached 0.
  void Die();
  int32_t refCount_ = 0;
  bool recyclable_ = false;
};

// Owns the autorelease pool and the two counters the script debugger shows.
// One instance per process, created by start-up before any script object
// (slruntime::SetRefObjManager); until then a built-in instance serves.
class TRefObjManager {
 public:
  static constexpr size_t kInitialPoolCapacity = 2000;
  // A full pool grows by this many slots, or by half its size once that is
  // more, so a pool of millions does not reallocate every thousand entries.
  static constexpr size_t kPoolGrowth = 1000;

  TRefObjManager();
  // Drains the pool, so pooled objects do not outlive the manager.
  ~TRefObjManager();
  TRefObjManager(const TRefObjManager&) = delete;
  TRefObjManager& operator=(const TRefObjManager&) = delete;

  // Releases every pool entry once, in pool order. Entries added while the
  // drain runs (by destructors) wait for the next drain. A failing Release is
  // reported after all other entries have been released.
  void DrainPool();

  // Live objects: created minus destroyed.
  int32_t ObjectCount() const { return objectCount_; }
  // Retains minus releases while this manager was the current one.
  int32_t RefCount() const;
  size_t PoolCount() const { return pool_.size(); }

 private:
  friend class TRefObj;
  friend void slruntime::detail::MakeCurrent(TRefObjManager* next);
  void AddToPool(TRefObj* object);
  // Destruction is iterative: an object that dies while another is being
  // destroyed (a container releasing its entries) waits in a list, so a
  // long chain of nested containers never deepens the stack.
  void Destroy(TRefObj* object);

  std::vector<TRefObj*> pool_;
  std::vector<TRefObj*> draining_;
  std::vector<TRefObj*> pendingDestroy_;
  bool destroying_ = false;
  bool drainRunning_ = false;
  int32_t objectCount_ = 0;
  // While current: the process-wide balance when the count was last taken
  // over (RefCount is the balance minus it); otherwise the frozen count.
  int32_t refBase_ = 0;
  int32_t refCount_ = 0;
};

namespace slruntime {

// The process-wide manager: the one start-up installed, otherwise a built-in
// one (tools and tests that never install their own).
TRefObjManager& RefObjManager();
// Installs the manager start-up owns; nullptr returns to the built-in one.
// Call before the first script object and after the last one is gone.
void SetRefObjManager(TRefObjManager* manager);

namespace detail {
// The current manager; nullptr until the first use installs the built-in one.
extern TRefObjManager* g_currentManager;
TRefObjManager& UseBuiltInManager();
// Retains minus releases of the whole process: one counter at a fixed
// address, so counting costs no lookup of the manager; the current manager
// reads its own figure from it.
inline int32_t g_refBalance = 0;
}  // namespace detail

inline TRefObjManager& RefObjManager() {
  TRefObjManager* current = detail::g_currentManager;
  return current ? *current : detail::UseBuiltInManager();
}

}  // namespace slruntime

inline void TRefObj::Retain() {
  ++refCount_;
  ++slruntime::detail::g_refBalance;
}

inline void TRefObj::Release() {
  if (refCount_ > 1) {
    --refCount_;
    --slruntime::detail::g_refBalance;
    return;
  }
  ReleaseLast();
}
