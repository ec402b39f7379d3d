#pragma once
// A variable list's client of the variable service, with the column
// settings it starts from (the variable manager's) and keeps while its
// window lives.
#include <array>

#include "devices/ServiceProvider.h"
#include "variables/VariableManager.h"

class TVariableClient : public TServiceClient {
 public:
  static constexpr int kColumns = TVariableManager::kColumns;
  // Without a manager the defaults stay.
  explicit TVariableClient(const TVariableManager* manager) {
    if (manager == nullptr) return;
    ShowDetails = manager->ShowDetails;
    Widths = manager->Widths;
  }
  const char* ClassName() const override { return "TVariableClient"; }

  bool ShowDetails = false;
  std::array<int, kColumns> Widths{50, 50, 50, 50, 50};
};
