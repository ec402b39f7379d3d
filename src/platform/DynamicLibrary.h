#pragma once
// Libraries loaded at run time (host script classes): dlopen with RTLD_NOW |
// RTLD_LOCAL, symbols by name, dlclose when the last holder lets go.
#include <memory>
#include <string>

namespace platform {

class DynamicLibrary {
 public:
  // nullptr when the library cannot be loaded; error then holds dlerror().
  static std::shared_ptr<DynamicLibrary> Open(const std::string& path, std::string& error);
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // nullptr when the library has no such symbol.
  void* Symbol(const char* name) const;
  const std::string& Path() const { return path_; }

 private:
  DynamicLibrary(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  void* handle_;
  std::string path_;
};

}  // namespace platform
