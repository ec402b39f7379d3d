#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

namespace platform {

std::shared_ptr<DynamicLibrary> DynamicLibrary::Open(const std::string& path, std::string& error) {
  // Clears any earlier error text, so the message read after a failure belongs to this dlopen.
  dlerror();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* text = dlerror();
    error = text ? text : "dlopen failed";
    return nullptr;
  }
  // The constructor is private, so std::make_shared cannot reach it.
  return std::shared_ptr<DynamicLibrary>(new DynamicLibrary(handle, path));
}

DynamicLibrary::~DynamicLibrary() { dlclose(handle_); }

void* DynamicLibrary::Symbol(const char* name) const { return dlsym(handle_, name); }

}  // namespace platform
