#pragma once
// The clipboard as the storage layer sees it: bytes under a format name.
// The windowed program plugs in the toolkit's clipboard; without windows the
// in-memory one serves, so "clipboard://cb.data" works within one run.
#include <map>
#include <optional>
#include <string>
#include <string_view>

struct IClipboard {
  virtual ~IClipboard() = default;
  virtual bool Has(std::string_view format) = 0;
  virtual std::optional<std::string> Get(std::string_view format) = 0;
  // Empties the clipboard, then puts bytes under format.
  virtual void Set(std::string_view format, std::string bytes) = 0;
};

class TMemoryClipboard : public IClipboard {
 public:
  bool Has(std::string_view format) override { return content_.count(std::string(format)) != 0; }
  std::optional<std::string> Get(std::string_view format) override {
    auto found = content_.find(std::string(format));
    if (found == content_.end()) return std::nullopt;
    return found->second;
  }
  void Set(std::string_view format, std::string bytes) override {
    content_.clear();
    content_[std::string(format)] = std::move(bytes);
  }

 private:
  std::map<std::string, std::string> content_;
};
