#pragma once
// The program's managers by their class: each subsystem provides the ones it
// installed and withdraws them when it goes, and whatever needs another
// subsystem's manager (a host script class, a later subsystem) finds it here
// instead of through a getter of the main form. Holds borrowed pointers;
// owned by the main form, touched on the main thread only.
#include <string>
#include <typeindex>
#include <unordered_map>

#include "runtime/Exception.h"

class TProgramServices {
 public:
  template <class T>
  void Provide(T* manager) {
    if (manager == nullptr)
      managers_.erase(typeid(T));
    else
      managers_[typeid(T)] = manager;
  }
  template <class T>
  void Withdraw(const T* manager) {
    const auto it = managers_.find(typeid(T));
    if (it != managers_.end() && it->second == manager) managers_.erase(it);
  }
  // nullptr before the manager's subsystem installed it, and after it went.
  template <class T>
  T* Find() const {
    const auto it = managers_.find(typeid(T));
    return it == managers_.end() ? nullptr : static_cast<T*>(it->second);
  }
  // Raises "<who>: no <what>" when it is not there.
  template <class T>
  T& Need(const std::string& who, const char* what) const {
    T* manager = Find<T>();
    if (manager == nullptr) throw Exception(who + ": no " + what);
    return *manager;
  }

 private:
  std::unordered_map<std::type_index, void*> managers_;
};
