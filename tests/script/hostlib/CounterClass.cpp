// A host-class library for the loadclass tests, written against the C
// interface only: one class "Counter" whose instances hold a total. Methods:
// Add (int), Total (-> int), Fail (raises), Label (str -> "label:" str).
#include <cstring>

#include "script/SLContextApi.h"

namespace {
int Copy(const char* text, char* buf, int cap) {
  const int length = static_cast<int>(std::strlen(text));
  if (buf != nullptr && cap > length) std::memcpy(buf, text, static_cast<size_t>(length) + 1);
  return length;
}
}  // namespace

extern "C" {

int GetClassName(int classIndex, char* buf, int cap) { return Copy(classIndex == 0 ? "Counter" : "", buf, cap); }

int GetMethodName(int classIndex, int method, char* buf, int cap) {
  static const char* const names[] = {"Add", "Total", "Fail", "Label"};
  (void)classIndex;
  return Copy(method >= 0 && method < 4 ? names[method] : "", buf, cap);
}

intptr_t CreateObject(int classIndex, const SLContextApi* ctx) {
  (void)classIndex;
  (void)ctx;
  return reinterpret_cast<intptr_t>(new int64_t(0));
}

void DestroyObject(int classIndex, intptr_t handle) {
  (void)classIndex;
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
    default:
      return 7;
  }
}

}  // extern "C"
