/*
 * Keeps the live-object count and the reference balance that the manager reports, and routes every
 * object's end through the manager. Retain and Release change one process-wide balance;
 * MakeCurrent turns that balance into per-manager figures whenever the current manager changes. An
 * object whose counter reaches 0 is offered to Recycle and otherwise handed to Destroy, which
 * queues deaths that happen during another object's destruction. Autoreleased objects collect in
 * the manager's pool, and DrainPool releases each once. A built-in manager serves until
 * SetRefObjManager installs another.
 */
#include "script/RefObj.h"

#include <algorithm>
#include <exception>
#include <string>

#include "runtime/Exception.h"

namespace slruntime {
namespace detail {

TRefObjManager* g_currentManager = nullptr;

namespace {
TRefObjManager& BuiltInManager() {
  // Never destroyed: objects still pooled at exit must not be released while
  // other static objects are already gone.
  static TRefObjManager* const manager = new TRefObjManager;
  return *manager;
}
}  // namespace

// Hands the process-wide balance from the current manager to next: the
// outgoing one keeps its figure, the incoming one continues from its own.
void MakeCurrent(TRefObjManager* next) {
  if (g_currentManager == next) return;
  // Balance 100 with a base of 40 freezes the outgoing count at 60.
  if (g_currentManager != nullptr) g_currentManager->refCount_ = g_refBalance - g_currentManager->refBase_;
  // An incoming manager with a frozen count of 5 gets base 95, so its RefCount reads 5 at once and
  // follows later retains and releases.
  next->refBase_ = g_refBalance - next->refCount_;
  g_currentManager = next;
}

TRefObjManager& UseBuiltInManager() {
  MakeCurrent(&BuiltInManager());
  return *g_currentManager;
}

}  // namespace detail

void SetRefObjManager(TRefObjManager* manager) { detail::MakeCurrent(manager ? manager : &detail::BuiltInManager()); }

}  // namespace slruntime

TRefObj::TRefObj(bool autoRelease) {
  ++slruntime::RefObjManager().objectCount_;
  if (autoRelease) {
    // The counter must reach 1 first, because AutoRelease refuses a counter of 0.
    Retain();
    AutoRelease();
  }
}

TRefObj::~TRefObj() { --slruntime::RefObjManager().objectCount_; }

void TRefObj::ReleaseLast() {
  // Releasing at counter 0 throws with the class name, and the balance is left untouched.
  if (refCount_ == 0) throw Exception(std::string(ClassName()) + ".Release: reference counter is zero");
  --refCount_;
  --slruntime::detail::g_refBalance;
  if (refCount_ == 0) Die();
}

void TRefObj::Die() {
  // When Recycle keeps the object, it is neither deleted nor passed to the manager.
  if (recyclable_ && Recycle()) return;
  slruntime::RefObjManager().Destroy(this);
}

void TRefObj::CountRecycled() { --slruntime::RefObjManager().objectCount_; }
void TRefObj::CountReused() { ++slruntime::RefObjManager().objectCount_; }

void TRefObj::AutoRelease() {
  if (refCount_ == 0)
    throw Exception(std::string(ClassName()) + ".AutoRelease: reference counter is zero");
  slruntime::RefObjManager().AddToPool(this);
}

void TRefObj::Free() {
  if (refCount_ != 0) throw Exception("Error using reference counting");
  Die();
}

TRefObjManager::TRefObjManager() { pool_.reserve(kInitialPoolCapacity); }

int32_t TRefObjManager::RefCount() const {
  // Only the current manager reads the live balance; any other answers its frozen count.
  return slruntime::detail::g_currentManager == this ? slruntime::detail::g_refBalance - refBase_ : refCount_;
}

TRefObjManager::~TRefObjManager() {
  try {
    DrainPool();
  } catch (const std::exception&) {
    // An over-released pooled object; nothing left to report it to.
  }
}

void TRefObjManager::AddToPool(TRefObj* object) {
  // Capacity 2000 grows to 3000, since half of 2000 is not more than 1000; capacity 10000 grows to
  // 15000.
  if (pool_.size() == pool_.capacity())
    pool_.reserve(pool_.capacity() + std::max(kPoolGrowth, pool_.capacity() / 2));
  pool_.push_back(object);
}

void TRefObjManager::Destroy(TRefObj* object) {
  // A delete that releases contained objects re-enters here; those objects are queued and returned
  // from, so the stack does not deepen.
  if (destroying_) {
    pendingDestroy_.push_back(object);
    return;
  }
  destroying_ = true;
  delete object;
  // Queued objects are deleted last-in first, and deleting them may queue more, which this loop
  // also deletes.
  while (!pendingDestroy_.empty()) {
    TRefObj* next = pendingDestroy_.back();
    pendingDestroy_.pop_back();
    delete next;
  }
  destroying_ = false;
}

void TRefObjManager::DrainPool() {
  // A destructor that calls DrainPool during a drain returns at once.
  if (drainRunning_) return;
  drainRunning_ = true;
  // After the swap, objects autoreleased by destructors during the drain land in the new pool for
  // the next drain.
  draining_.swap(pool_);
  if (pool_.capacity() < kInitialPoolCapacity) pool_.reserve(kInitialPoolCapacity);
  std::string firstError;
  for (TRefObj* object : draining_) {
    try {
      object->Release();
    } catch (const std::exception& e) {
      if (firstError.empty()) firstError = e.what();
    }
  }
  draining_.clear();
  drainRunning_ = false;
  // Only the first error message is rethrown, after every entry has been released.
  if (!firstError.empty()) throw Exception(firstError);
}
