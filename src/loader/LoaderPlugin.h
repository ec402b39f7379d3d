#pragma once
// The loader service's workers. A plugin takes data from the service one
// PutData at a time, does its transfers on its own (they complete on the
// main scheduler) and calls its callback whenever it is ready for more, has
// finished or has failed; the callback only wakes the service.
#include <cstdint>
#include <functional>
#include <string>

class TLoaderPlugin {
 public:
  using TCallback = std::function<void()>;

  TLoaderPlugin() = default;
  virtual ~TLoaderPlugin() = default;
  TLoaderPlugin(const TLoaderPlugin&) = delete;
  TLoaderPlugin& operator=(const TLoaderPlugin&) = delete;

  virtual const char* ClassName() const = 0;
  // Raises ".Open: plugin state error" when open or busy.
  virtual void Open(TCallback callback);
  // Without abort, data still gathered goes to the drive first. Raises
  // ".Close: plugin state error" while busy.
  virtual void Close(bool abort) = 0;
  // Raises ".PutData: plugin state error" when busy or not open.
  virtual void PutData(uint32_t address, void* data, bool last, uint32_t length) = 0;

  bool IsOpen() const { return open_; }
  bool IsBusy() const { return busy_; }
  bool HasError() const { return error_; }
  // What went wrong, for the log; empty without an error.
  const std::string& ErrorText() const { return errorText_; }

 protected:
  [[noreturn]] void Fail(const char* operation, const std::string& reason) const;
  void Notify() const;
  void SetError(std::string text);

  bool open_ = false;
  bool busy_ = false;
  bool error_ = false;
  std::string errorText_;
  TCallback callback_;
};
