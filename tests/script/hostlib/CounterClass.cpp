// A host-class library for the loadclass tests, written against the C
// interface only: a class "Counter" whose instances hold a total. Methods:
// Add (int), Total (-> int), Fail (raises), Label (str -> "label:" str),
// Live (-> int: the instances of the library that exist). A second class
// offers the name "Timer", which a program may have announced already.
#include <cstring>

#include "script/SLContextApi.h"

namespace {
int64_t live = 0;

int Copy(const char* text, char* buf, int cap) {
  const int length = static_cast<int>(std::strlen(text));
  if (buf != nullptr && cap > length) std::memcpy(buf, text, static_cast<size_t>(length) + 1);
  return length;
}
}  // namespace

extern "C" {

int GetClassName(int classIndex, char* buf, int cap) {
  static const char* const names[] = {"Counter", "Timer"};
  return Copy(classIndex >= 0 && classIndex < 2 ? names[classIndex] : "", buf, cap);
}

int GetMethodName(int classIndex, int method, char* buf, int cap) {
  static const char* const names[] = {"Add", "Total", "Fail", "Label", "Live"};
  (void)classIndex;
  return Copy(method >= 0 && method < 5 ? names[method] : "", buf, cap);
}

intptr_t CreateObject(int classIndex, const SLContextApi* ctx) {
  (void)classIndex;
  (void)ctx;
  ++live;
  return reinterpret_cast<intptr_t>(new int64_t(0));
}

void DestroyObject(int classIndex, intptr_t handle) {
  (void)classIndex;
  --live;
  delete reinterpret_cast<int64_t*>(handle);
}

int ExecuteMethod(int classIndex, intptr_t handle, int method, const SLContextApi* ctx) {
  auto* total = reinterpret_cast<int64_t*>(handle);
  int64_t value = 0;
  char text[64];
  (void)classIndex;
  switch (method) {
    case 0:
      if (ctx->PopInteger(ctx->context, &value) != 0) return 0;
      *total += value;
      return 0;
    case 1:
      return ctx->PushInteger(ctx->context, *total);
    case 2:
      ctx->RaiseError(ctx->context, "Counter.Fail: asked to fail");
      return 0;
    case 3: {
      const int room = static_cast<int>(sizeof text) - 6;
      const int length = ctx->PopString(ctx->context, text + 6, room);
      if (length < 0 || length >= room) return 1;
      std::memcpy(text, "label:", 6);
      return ctx->PushString(ctx->context, text, length + 6);
    }
    case 4:
      return ctx->PushInteger(ctx->context, live);
    default:
      return 7;
  }
}

}  // extern "C"
