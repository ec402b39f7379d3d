// A host-class library that lacks one entry point, for loadclass's errors:
// built once without "GetClassName" and once without "ExecuteMethod".
#include <cstring>

#include "script/SLContextApi.h"

extern "C" {

#ifndef SL_WITHOUT_GETCLASSNAME
int GetClassName(int classIndex, char* buf, int cap) {
  const char* name = classIndex == 0 ? "Partial" : "";
  const int length = static_cast<int>(std::strlen(name));
  if (buf != nullptr && cap > length) std::memcpy(buf, name, static_cast<size_t>(length) + 1);
  return length;
}
#endif

int GetMethodName(int, int, char* buf, int cap) {
  if (buf != nullptr && cap > 0) buf[0] = '\0';
  return 0;
}

intptr_t CreateObject(int, const SLContextApi*) { return 1; }
void DestroyObject(int, intptr_t) {}

#ifndef SL_WITHOUT_EXECUTEMETHOD
int ExecuteMethod(int, intptr_t, int, const SLContextApi*) { return 0; }
#endif

}  // extern "C"
