/*
 * Forwards script-class operations to a loaded library's four entry points, passing the calling
 * context as a C function table built fresh for each call. Each table function runs its context
 * operation inside Guard, which turns a thrown std::exception into a -1 return and records the
 * first message. After the entry point returns, CreateObject and ExecuteMethod raise that recorded
 * message as an Exception. Object handles are translated through the interpreter context
 * implementation, and names come back from the library through a two-pass buffer read.
 */
#include "script/DLLScriptClass.h"

#include <cstring>
#include <exception>
#include <functional>

#include "platform/DynamicLibrary.h"
#include "runtime/Exception.h"
#include "script/SLContext.h"
#include "script/SLContextImpl.h"
#include "script/Scalars.h"

namespace {

// The context as the library sees it: every call is guarded, so no C++
// exception crosses into the library; the first failure is kept and raised
// once the library returns.
struct TApiContext {
  explicit TApiContext(TContextInterface& context) : api(context) {}
  TContextInterface& api;
  std::string error;
  // Once set, every later guarded call returns -1 without running its operation, and RaiseError
  // keeps the first message instead of overwriting it.
  bool failed = false;
};

// Recovers the TApiContext that MakeApi stored in api.context, which the library passes back as
// the first argument of every table function.
TApiContext& Of(void* context) { return *static_cast<TApiContext*>(context); }

template <class Fn>
int Guard(void* context, Fn&& fn) {
  TApiContext& self = Of(context);
  if (self.failed) return -1;
  try {
    fn(self.api);
    return 0;
  } catch (const std::exception& e) {
    self.failed = true;
    self.error = e.what();
    return -1;
  }
}

// Copies the text with its terminator only when cap leaves room for it, and answers the text
// length either way. For "abc", cap 4 copies 4 bytes and answers 3, while cap 3 copies nothing and
// still answers 3.
int CopyOut(const std::string& text, char* buf, int cap) {
  if (buf != nullptr && cap > static_cast<int>(text.size())) std::memcpy(buf, text.c_str(), text.size() + 1);
  return static_cast<int>(text.size());
}

// Handle translation exists only on the interpreter implementation, so any other kind of context
// raises here.
TSLContextImplementation& Implementation(TContextInterface& api) {
  auto* context = dynamic_cast<TSLContextImplementation*>(&api.Context());
  if (context == nullptr) throw Exception("TDLLScriptClass: object handles need an interpreter context");
  return *context;
}

// A string-valued pop: answers the length, pops only when it fits.
int PopText(void* context, char* buf, int cap, bool name) {
  // Stays -1 when the guarded body fails before CopyOut runs.
  int length = -1;
  const int status = Guard(context, [&](TContextInterface& api) {
    TSLObject* top = api.TopObject();
    std::string text;
    if (name) {
      auto* ident = SLCast<TSLIdent>(top);
      if (ident == nullptr) api.PopName();  // raises the typecast error
      text = ident->GetName();
    } else {
      auto* string = SLCast<TSLString>(top);
      if (string == nullptr) api.PopString();
      text = string->GetText();
    }
    length = CopyOut(text, buf, cap);
    // The value is dropped only once it has been copied. For "hello", cap 5 answers 5 and leaves
    // it on the stack, so a second call with cap 6 copies it and pops it.
    if (cap > length) api.DropTop();
  });
  return status == 0 ? length : -1;
}

// The lambdas capture nothing, so each converts to a plain C function pointer, and each one finds
// its state through the void* argument instead.
SLContextApi MakeApi(TApiContext& context) {
  SLContextApi api{};
  api.version = SL_CONTEXT_API_VERSION;
  api.context = &context;
  api.PushInteger = [](void* c, int64_t v) { return Guard(c, [&](TContextInterface& a) { a.PushInteger(v); }); };
  api.PushReal = [](void* c, double v) { return Guard(c, [&](TContextInterface& a) { a.PushReal(v); }); };
  api.PushString = [](void* c, const char* bytes, int length) {
    return Guard(c, [&](TContextInterface& a) { a.PushString(std::string(bytes, static_cast<size_t>(length))); });
  };
  api.PushBoolean = [](void* c, int v) { return Guard(c, [&](TContextInterface& a) { a.PushBoolean(v != 0); }); };
  api.PushName = [](void* c, const char* name, int length) {
    return Guard(c, [&](TContextInterface& a) { a.PushName(std::string(name, static_cast<size_t>(length))); });
  };
  api.PopInteger = [](void* c, int64_t* v) { return Guard(c, [&](TContextInterface& a) { *v = a.PopInteger(); }); };
  api.PopReal = [](void* c, double* v) { return Guard(c, [&](TContextInterface& a) { *v = a.PopReal(); }); };
  api.PopString = [](void* c, char* buf, int cap) { return PopText(c, buf, cap, false); };
  api.PopBoolean = [](void* c, int* v) { return Guard(c, [&](TContextInterface& a) { *v = a.PopBoolean() ? 1 : 0; }); };
  api.PopName = [](void* c, char* buf, int cap) { return PopText(c, buf, cap, true); };
  // The type tests and GetPhase read the context directly, without Guard and without checking the
  // failed flag.
  api.TopIsInteger = [](void* c) { return Of(c).api.TopIsInteger() ? 1 : 0; };
  api.TopIsReal = [](void* c) { return Of(c).api.TopIsReal() ? 1 : 0; };
  api.TopIsString = [](void* c) { return Of(c).api.TopIsString() ? 1 : 0; };
  api.TopIsBoolean = [](void* c) { return Of(c).api.TopIsBoolean() ? 1 : 0; };
  api.PushObject = [](void* c, int64_t handle) {
    return Guard(c, [&](TContextInterface& a) {
      TSLObject* object = Implementation(a).ObjectOfHandle(handle);
      if (object == nullptr) throw Exception("invalid object handle");
      a.PushObject(object);
    });
  };
  api.PopObject = [](void* c, int64_t* handle) {
    return Guard(c, [&](TContextInterface& a) {
      *handle = Implementation(a).HandleOf(a.TopObject());
      // The top is dropped only after its handle has been taken, so a failing HandleOf leaves the
      // stack unchanged.
      a.DropTop();
    });
  };
  api.Wait = [](void* c, int64_t ms) { return Guard(c, [&](TContextInterface& a) { a.Wait(ms); }); };
  api.Continue = [](void* c, intptr_t arg) { return Guard(c, [&](TContextInterface& a) { a.Continue(arg); }); };
  api.GetPhase = [](void* c) { return static_cast<int>(Of(c).api.GetPhase()); };
  api.SetPhase = [](void* c, int phase) { return Guard(c, [&](TContextInterface& a) { a.SetPhase(phase); }); };
  api.ExecuteName = [](void* c, const char* name) {
    return Guard(c, [&](TContextInterface& a) { a.ExecuteName(name); });
  };
  // Records the failure without throwing: the library returns normally, and the host raises the
  // message afterwards.
  api.RaiseError = [](void* c, const char* message) {
    TApiContext& self = Of(c);
    if (self.failed) return;
    self.failed = true;
    self.error = message ? message : "";
  };
  return api;
}

template <class Fn>
Fn Entry(const platform::DynamicLibrary& library, const char* name) {
  void* symbol = library.Symbol(name);
  if (symbol == nullptr)
    throw Exception(std::string("TDLLScriptClass.Create: function with name '") + name + "' in DLL '" +
                    library.Path() + "' not found");
  return reinterpret_cast<Fn>(symbol);
}

}  // namespace

// The first pass uses a 256-byte stack buffer, and the answer fits only if it is below 256,
// because room is needed for the terminator. For a 300-character name, the first answer is 300, so
// a 301-byte string is allocated and read again.
std::string SLReadLibraryName(const std::function<int(char*, int)>& read) {
  char small[256];
  const int length = read(small, sizeof small);
  if (length <= 0) return {};
  if (length < static_cast<int>(sizeof small)) return std::string(small, static_cast<size_t>(length));
  std::string large(static_cast<size_t>(length) + 1, '\0');
  const int again = read(large.data(), static_cast<int>(large.size()));
  // A second answer that is zero, negative or longer than the first one yields an empty string.
  large.resize(static_cast<size_t>(again > 0 && again <= length ? again : 0));
  return large;
}

// All four entry points are resolved here, so a missing one fails construction. This works because
// library_ is declared before the function pointers and is therefore initialized first.
TDLLScriptClass::TDLLScriptClass(std::shared_ptr<platform::DynamicLibrary> library, int classIndex)
    : library_(std::move(library)),
      classIndex_(classIndex),
      createObject_(Entry<CreateObjectFn>(*library_, "CreateObject")),
      destroyObject_(Entry<DestroyObjectFn>(*library_, "DestroyObject")),
      executeMethod_(Entry<ExecuteMethodFn>(*library_, "ExecuteMethod")),
      getMethodName_(Entry<NameFn>(*library_, "GetMethodName")) {}

intptr_t TDLLScriptClass::CreateObject(TContextInterface& context) {
  TApiContext call(context);
  const SLContextApi api = MakeApi(call);
  // The table and its TApiContext live on this frame, so they are valid only until the entry point
  // returns.
  const intptr_t handle = createObject_(classIndex_, &api);
  if (call.failed) {
    // An object the library created before a recorded failure is destroyed before the error is
    // raised.
    if (handle != 0) destroyObject_(classIndex_, handle);
    throw Exception(call.error);
  }
  return handle;
}

void TDLLScriptClass::DestroyObject(intptr_t handle) { destroyObject_(classIndex_, handle); }

void TDLLScriptClass::ExecuteMethod(intptr_t handle, int methodIndex, TContextInterface& context) {
  TApiContext call(context);
  const SLContextApi api = MakeApi(call);
  const int status = executeMethod_(classIndex_, handle, methodIndex, &api);
  // A recorded failure takes precedence over the status code the method returns.
  if (call.failed) throw Exception(call.error);
  if (status != 0)
    throw Exception("TDLLScriptClass.ExecuteMethod: method " + std::to_string(methodIndex) + " failed with code " +
                    std::to_string(status));
}

std::string TDLLScriptClass::GetMethodName(int methodIndex) {
  return SLReadLibraryName([&](char* buf, int cap) { return getMethodName_(classIndex_, methodIndex, buf, cap); });
}
