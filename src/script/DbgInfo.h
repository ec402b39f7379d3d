#pragma once
// Where a value was read from: the decoder attaches one to every element of
// a script text it reads with debug information, so interpreter errors and
// the debugger can name the line and find the token. Owned by the value and
// freed with it.
#include <atomic>
#include <cstdint>
#include <string>

class TDbgInfo {
 public:
  virtual ~TDbgInfo() = default;
  virtual const char* ClassName() const { return "TDbgInfo"; }

  // Each base version fails with "<class>.<operation>: method not implemented".
  virtual int32_t GetTokPos() const;
  virtual void SetTokPos(int32_t position);
  virtual int32_t GetTokLength() const;
  virtual void SetTokLength(int32_t length);
  virtual int32_t GetTokLine() const;
  virtual void SetTokLine(int32_t line);
  virtual bool GetBreakpoint() const;
  virtual void SetBreakpoint(bool breakpoint);
  virtual uint16_t GetStorageID() const;
  virtual void SetStorageID(uint16_t id);

  // False while no debug information anywhere has its breakpoint set, so
  // the interpreter's test per token is one load and a branch that is
  // always taken the same way. A class that keeps a breakpoint flag counts
  // it through BreakpointCountChanged.
  static bool AnyBreakpoint() { return breakpointCount_.load(std::memory_order_relaxed) != 0; }

 protected:
  TDbgInfo() = default;
  [[noreturn]] void NotImplemented(const char* operation) const;
  static void BreakpointCountChanged(int delta) { breakpointCount_.fetch_add(delta, std::memory_order_relaxed); }

 private:
  static inline std::atomic<int> breakpointCount_{0};
};

class TElmDbgInfo : public TDbgInfo {
 public:
  TElmDbgInfo() = default;
  TElmDbgInfo(int32_t position, int32_t length, int32_t line, uint16_t storageId)
      : tokPos_(position), tokLength_(length), tokLine_(line), storageId_(storageId) {}
  TElmDbgInfo(const TElmDbgInfo&) = delete;
  TElmDbgInfo& operator=(const TElmDbgInfo&) = delete;
  ~TElmDbgInfo() override {
    if (breakpoint_) BreakpointCountChanged(-1);
  }
  const char* ClassName() const override { return "TElmDbgInfo"; }

  int32_t GetTokPos() const override { return tokPos_; }
  void SetTokPos(int32_t position) override { tokPos_ = position; }
  int32_t GetTokLength() const override { return tokLength_; }
  void SetTokLength(int32_t length) override { tokLength_ = length; }
  // From 1.
  int32_t GetTokLine() const override { return tokLine_; }
  void SetTokLine(int32_t line) override { tokLine_ = line; }
  bool GetBreakpoint() const override { return breakpoint_; }
  void SetBreakpoint(bool breakpoint) override {
    if (breakpoint != breakpoint_) BreakpointCountChanged(breakpoint ? 1 : -1);
    breakpoint_ = breakpoint;
  }
  // The source storage, resolved to a name by the storage ID manager.
  uint16_t GetStorageID() const override { return storageId_; }
  void SetStorageID(uint16_t id) override { storageId_ = id; }

 private:
  int32_t tokPos_ = 0;
  int32_t tokLength_ = 0;
  int32_t tokLine_ = 0;
  bool breakpoint_ = false;
  uint16_t storageId_ = 0;
};
