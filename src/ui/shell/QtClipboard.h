#pragma once
// The system clipboard for the storage layer's "clipboard://" objects: bytes
// under the program's private format, so other programs see no text and
// another instance of this program can paste them.
#include "script/Clipboard.h"

class TQtClipboard : public IClipboard {
 public:
  bool Has(std::string_view format) override;
  std::optional<std::string> Get(std::string_view format) override;
  void Set(std::string_view format, std::string bytes) override;
};
