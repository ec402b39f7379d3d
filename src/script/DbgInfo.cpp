/*
 * Each base accessor throws through NotImplemented, naming the dynamic class through the virtual
 * ClassName, so a subclass overrides only what it actually stores.
 */
#include "script/DbgInfo.h"

#include "runtime/Exception.h"

void TDbgInfo::NotImplemented(const char* operation) const {
  throw Exception(std::string(ClassName()) + "." + operation + ": method not implemented");
}

// NotImplemented is [[noreturn]], so these value-returning bodies need no return statement.
int32_t TDbgInfo::GetTokPos() const { NotImplemented("GetTokPos"); }
void TDbgInfo::SetTokPos(int32_t) { NotImplemented("SetTokPos"); }
int32_t TDbgInfo::GetTokLength() const { NotImplemented("GetTokLength"); }
void TDbgInfo::SetTokLength(int32_t) { NotImplemented("SetTokLength"); }
int32_t TDbgInfo::GetTokLine() const { NotImplemented("GetTokLine"); }
void TDbgInfo::SetTokLine(int32_t) { NotImplemented("SetTokLine"); }
bool TDbgInfo::GetBreakpoint() const { NotImplemented("GetBreakpoint"); }
void TDbgInfo::SetBreakpoint(bool) { NotImplemented("SetBreakpoint"); }
uint16_t TDbgInfo::GetStorageID() const { NotImplemented("GetStorageID"); }
void TDbgInfo::SetStorageID(uint16_t) { NotImplemented("SetStorageID"); }
