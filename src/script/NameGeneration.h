#pragma once
// What an executable name resolves to depends on the contents of
// dictionaries and on the dictionary stacks. Changes are counted, so a
// resolution remembered together with the counts (TSLIdent keeps one) stays
// valid exactly as long as they have not moved:
// - every change moves the generation;
// - a change that concerns given names only (an entry defined, replaced or
//   removed; a small dictionary pushed on or popped off a dictionary stack)
//   moves the version of each name's bucket;
// - any other change (a stack rebuilt, a dictionary filled or emptied as a
//   whole, a context made or gone) moves the shape.
// A plain name's resolution holds while the shape and its bucket's version
// hold, so a procedure call that pushes a local dictionary of two names
// leaves every other name's resolution valid. A dotted or namespaced name
// crosses dictionaries that are not on the stack, and holds only while the
// generation holds. Names share a bucket by hash: a collision costs a lookup,
// never a wrong answer.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/AsciiText.h"

namespace slnames {

constexpr size_t kNameBuckets = 4096;
// A dictionary of more names than this that comes or goes as a whole (onto
// a stack, emptied) counts as a change of shape rather than name by name.
constexpr size_t kNamesChangedOneByOne = 32;

namespace detail {
// Start at 1: a resolution never remembered (0) is never valid.
inline std::atomic<uint64_t> g_generation{1};
inline std::atomic<uint64_t> g_shape{1};
inline std::atomic<uint32_t> g_bucketVersions[kNameBuckets];
}  // namespace detail

inline uint64_t Generation() { return detail::g_generation.load(std::memory_order_relaxed); }
inline uint64_t Shape() { return detail::g_shape.load(std::memory_order_relaxed); }
inline uint32_t BucketVersion(uint16_t bucket) {
  return detail::g_bucketVersions[bucket].load(std::memory_order_relaxed);
}

// Dictionary names compare without regard to ASCII case, so they hash so.
inline uint16_t BucketOf(std::string_view name) {
  uint32_t hash = 2166136261u;
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(platform::AsciiLower(c))) * 16777619u;
  return static_cast<uint16_t>(hash & (kNameBuckets - 1));
}

// A change that may concern any name.
inline void Changed() {
  detail::g_generation.fetch_add(1, std::memory_order_relaxed);
  detail::g_shape.fetch_add(1, std::memory_order_relaxed);
}

// A change that concerns name only.
inline void NameChanged(std::string_view name) {
  detail::g_generation.fetch_add(1, std::memory_order_relaxed);
  detail::g_bucketVersions[BucketOf(name)].fetch_add(1, std::memory_order_relaxed);
}

// The counts a resolution is remembered with, read before the lookup began.
struct TStamp {
  uint64_t generation = Generation();
  uint64_t shape = Shape();
};

}  // namespace slnames
