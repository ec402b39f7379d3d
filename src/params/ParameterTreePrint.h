#pragma once
// The printout of a parameter tree: as a client of the parameter service it
// reads every value it will print that is not valid yet, then lays out the
// tree from its start: directories in bold, values with their units,
// indented by level.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/print/PrintDocument.h"
#include "devices/ServiceProvider.h"
#include "units/UnitSystem.h"

class TParameter;
class TParameterService;

class TParameterTreePrint {
 public:
  using Ready = std::function<void(const TPrintDocument& document)>;

  TParameterTreePrint();
  ~TParameterTreePrint();
  TParameterTreePrint(const TParameterTreePrint&) = delete;
  TParameterTreePrint& operator=(const TParameterTreePrint&) = delete;

  // False, and nothing done, while a print runs. ready gets the document
  // once the values are read (a lost drive prints them "not valid").
  bool Start(TParameterService& service, const TParameter& start, uint8_t userMask, TUnitSystem system, Ready ready);
  bool Running() const { return running_; }
  // The document of the tree as the service holds it now, without reading.
  static TPrintDocument Compose(const TParameterService& service, const TParameter& start, uint8_t userMask,
                                TUnitSystem system);

 private:
  void Serve();
  void Finish();

  TServiceClient client_;
  TParameterService* service_ = nullptr;
  std::string startName_;
  uint8_t userMask_ = 3;
  TUnitSystem system_ = usSI;
  Ready ready_;
  bool running_ = false;
  bool reading_ = false;
};
