#pragma once
// Receives the frames a drive sends without being asked (oscilloscope
// events, for one), by command byte, through the talk service it is
// attached to. Runs on the main scheduler like the service's message task.
#include <cstdint>
#include <functional>
#include <string_view>

class TTalkConnection;

class TTalkListener {
 public:
  TTalkListener() = default;
  TTalkListener(uint8_t command, uint32_t userValue) : Command(command), UserValue(userValue) {}
  ~TTalkListener() { Detach(); }
  TTalkListener(const TTalkListener&) = delete;
  TTalkListener& operator=(const TTalkListener&) = delete;

  uint8_t Command = 0;
  uint32_t UserValue = 0;
  std::function<void(std::string_view frame, uint32_t userValue)> OnFrame;

  // Leaves a previous service first.
  void Attach(TTalkConnection& service);
  void Detach();
  TTalkConnection* Service() const { return service_; }

 private:
  friend class TTalkConnection;
  TTalkConnection* service_ = nullptr;
};
