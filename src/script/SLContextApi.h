/* The binary interface between the interpreter and host-class libraries
 * loaded with "loadclass". C linkage, no C++ exceptions across it: a library
 * exports
 *
 *   int      GetClassName (int classIndex, char* buf, int cap);   length, 0 ends the list
 *   intptr_t CreateObject (int classIndex, const SLContextApi* ctx);
 *   void     DestroyObject(int classIndex, intptr_t handle);
 *   int      ExecuteMethod(int classIndex, intptr_t handle, int method, const SLContextApi* ctx);  0 = ok
 *   int      GetMethodName(int classIndex, int method, char* buf, int cap);  length, 0 ends the list
 *
 * and reaches the calling context through the function pointers below, which
 * mirror the context interface. Functions that can fail answer 0 on success;
 * after a failure (or a RaiseError call) the library should return at once:
 * the failure becomes a script exception with its message. Names are copied
 * into buf with a terminating 0 when they fit; the answer is always the
 * full length. */
#ifndef DRAVONETH_SLCONTEXTAPI_H
#define DRAVONETH_SLCONTEXTAPI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SL_CONTEXT_API_VERSION 1

typedef struct SLContextApi {
  int version;
  void* context;
  int (*PushInteger)(void* context, int64_t value);
  int (*PushReal)(void* context, double value);
  int (*PushString)(void* context, const char* bytes, int length);
  int (*PushBoolean)(void* context, int value);
  int (*PushName)(void* context, const char* name, int length);
  int (*PopInteger)(void* context, int64_t* value);
  int (*PopReal)(void* context, double* value);
  /* The string's length; popped only when it fits into cap (with its 0). */
  int (*PopString)(void* context, char* buf, int cap);
  int (*PopBoolean)(void* context, int* value);
  int (*PopName)(void* context, char* buf, int cap);
  int (*TopIsInteger)(void* context);
  int (*TopIsReal)(void* context);
  int (*TopIsString)(void* context);
  int (*TopIsBoolean)(void* context);
  /* Objects as handles of the context (as objtoint and inttoobj). */
  int (*PushObject)(void* context, int64_t handle);
  int (*PopObject)(void* context, int64_t* handle);
  int (*Wait)(void* context, int64_t timeoutMs);
  int (*Continue)(void* context, intptr_t argument);
  int (*GetPhase)(void* context);
  int (*SetPhase)(void* context, int phase);
  int (*ExecuteName)(void* context, const char* name);
  void (*RaiseError)(void* context, const char* message);
} SLContextApi;

#ifdef __cplusplus
}
#endif

#endif
