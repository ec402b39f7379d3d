#pragma once
// A holder for C++ code that keeps a script object: retains on construction
// and copy, releases on destruction. Script containers do their own counting;
// this is only for native callers (tests, services, the storage layer).
#include <utility>

template <class T>
class TSLRef {
 public:
  TSLRef() = default;
  // Takes a reference of its own: a fresh unpooled object goes from 0 to 1
  // and dies with the holder; a pooled one survives the next drain.
  explicit TSLRef(T* object) : object_(object) {
    if (object_) object_->Retain();
  }
  TSLRef(const TSLRef& other) : TSLRef(other.object_) {}
  TSLRef(TSLRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  template <class U>
  TSLRef(const TSLRef<U>& other) : TSLRef(other.get()) {}
  TSLRef& operator=(TSLRef other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~TSLRef() {
    if (object_) object_->Release();
  }

  // Retains the new object before releasing the old one, so resetting to
  // the object held (or to one the old object owns) is safe.
  void reset(T* object = nullptr) {
    if (object) object->Retain();
    T* old = std::exchange(object_, object);
    if (old) old->Release();
  }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

// A new unpooled object held by the returned reference.
template <class T, class... Args>
TSLRef<T> MakeSLRef(Args&&... args) {
  return TSLRef<T>(new T(false, std::forward<Args>(args)...));
}
