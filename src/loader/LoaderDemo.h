#pragma once
// The "&Loader Demo" tool window's logic: connects a loader client to the
// "LoaderService" of the device whose name the user typed and loads an
// Intel HEX file into that drive's flash through "WriteFlash", one data
// record per callback, while the loader dialog shows the line and the log.
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "loader/IntelHexReader.h"
#include "loader/LoaderClient.h"

class TDeviceManager;

class TLoaderDemo {
 public:
  static constexpr const char* kTitle = "Load Hex-File";
  static constexpr const char* kFileFilter = "Hex-File (*.h86)|*.h86|all files (*.*)|*.*";
  static constexpr const char* kLoaded = "file successfully loaded.";
  static constexpr const char* kFormatError = "format error in hex file.";
  static constexpr const char* kAborted = "file loading aborted by user.";

  TLoaderDemo() = default;
  TLoaderDemo(const TLoaderDemo&) = delete;
  TLoaderDemo& operator=(const TLoaderDemo&) = delete;

  // Raises when the device or its loader service is missing.
  void Connect(TDeviceManager& devices, const std::string& deviceName);
  void Disconnect() { client_.Disconnect(); }
  bool IsConnected() const { return client_.IsConnected(); }
  // Raises "file with name '<name>' doesn't exist" (or one that cannot be
  // opened); false (and a beep) unless connected and idle.
  bool Load(const std::string& fileName);
  // No load is under way.
  bool Idle() const { return client_.State() == TLoaderClient::csConnected; }

  // The outcome of the last load: none yet, loaded, or not.
  enum TOutcome : uint8_t { loNone, loLoaded, loFailed };
  TOutcome Outcome() const { return outcome_; }
  // The records handed to the service so far in this load.
  uint32_t Records() const { return records_; }

  std::function<void()> OnBeep;

  TLoaderClient& Client() { return client_; }

 private:
  void Callback(TLoaderClient& client);
  void Released(TLoaderClient& client, bool failed);
  void CloseFile();

  TLoaderClient client_;
  std::unique_ptr<std::ifstream> file_;
  std::unique_ptr<TIntelHexReader> reader_;
  uint64_t fileSize_ = 0;
  uint32_t lineCounter_ = 1;
  bool first_ = true;
  bool finished_ = false;
  uint32_t records_ = 0;
  std::vector<uint8_t> record_;  // the bytes of the last SetData, until the next callback
  TOutcome outcome_ = loNone;
};
