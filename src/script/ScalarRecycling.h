#pragma once
// Dead scalars kept for reuse. Every comparison, copy and arithmetic result
// is a new integer, real or truth value that dies a few tokens later; taking
// one back from a short list per thread costs a handful of instructions
// where constructing and destroying it costs some hundreds. Only objects
// that nothing refers to any more (counter 0, no debug information) are
// kept, so a reused one cannot be told from a new one. The lists are per
// thread because decoders build objects away from the main thread.
#include <cstddef>

#include "script/RefObj.h"

namespace slrecycle {

constexpr int kCapacity = 256;

template <class T>
struct TList {
  T* items[kCapacity];
  int count;
  // Set once the thread's lists have been freed at its end: nothing more is
  // kept.
  bool closed;
};

template <class T>
inline thread_local TList<T> t_list{};

// Makes the thread free its lists when it ends; called by the first Keep.
void ArmCleanup();
inline thread_local bool t_armed = false;

template <class T>
T* Take() {
  TList<T>& list = t_list<T>;
  return list.count == 0 ? nullptr : list.items[--list.count];
}

// As new T(false, value), from the dead ones where there is one. T makes
// this a friend: the value goes straight into its field.
template <class T, class V>
T* NewScalar(V value) {
  T* object = Take<T>();
  if (object == nullptr) return new T(false, value);
  TRefObj::CountReused();
  object->value_ = value;
  return object;
}

template <class T>
bool Keep(T* object) {
  TList<T>& list = t_list<T>;
  if (list.count == kCapacity || list.closed) return false;
  if (!t_armed) ArmCleanup();
  list.items[list.count++] = object;
  return true;
}

}  // namespace slrecycle
