#pragma once
// "ParameterService": a script's client of a device's parameter service. A
// script takes a turn, prepares an update or a modification, names the
// parameters, and executes; the waiting methods continue the script when
// the turn is granted or the cycle has ended.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "devices/ServiceProvider.h"
#include "script/host/HostClassBase.h"
#include "script/host/HostWait.h"
#include "units/UnitSystem.h"

class TParameter;
class TParameterService;

class TParameterScriptInstance {
 public:
  static constexpr const char* kScriptName = "ParameterService";
  using TMethodEntry = THostClassOf<TParameterScriptInstance>::TMethodEntry;
  enum TState : uint8_t {
    stDisconnected = 0,
    stConnected = 1,
    stWaitingForTurn = 2,
    stTurn = 3,
    stUpdating = 4,
    stUpdateRunning = 5,
    stModifying = 6,
    stModifyRunning = 7,
  };
  static const std::vector<TMethodEntry>& Methods();

  TParameterScriptInstance(const THostEnvironment& environment, TContextInterface& context);
  ~TParameterScriptInstance();

  void Connect(TContextInterface& context);
  void Disconnect(TContextInterface& context);
  void PrepareUpdate(TContextInterface& context);
  void ExecuteUpdate(TContextInterface& context);
  void DiscardUpdate(TContextInterface& context);
  void PrepareModify(TContextInterface& context);
  void ExecuteModify(TContextInterface& context);
  void DiscardModify(TContextInterface& context);
  void SelectParameter(TContextInterface& context);
  void GetParameterValue(TContextInterface& context);
  void SetParameterValue(TContextInterface& context);
  void UpdateParameter(TContextInterface& context);
  void GetIntValue(TContextInterface& context);
  void GetParameterUnit(TContextInterface& context);
  void GetROMValue(TContextInterface& context);

  uint8_t State() const { return state_; }

 private:
  // Raises "<method> isn't allowed in this state" unless in state.
  void Require(uint8_t state, const char* method) const;
  // The connected service; a service gone with its device disconnects the
  // client, which is reported instead of touched.
  TParameterService& Service(const char* method);
  TParameter& Select(const std::string& name, const char* method);
  // The selected parameter's value and unit texts in the unit system.
  std::pair<std::string, std::string> TextOf(const std::string& name, const char* method);
  void Prepare(TContextInterface& context, const char* method, uint8_t prepared);
  void Execute(TContextInterface& context, const char* method, uint8_t from, uint8_t running);
  void Discard(const char* method, uint8_t from);
  void Serve();
  TUnitSystem UnitSystem() const;

  const THostEnvironment& environment_;
  TServiceClient client_;
  THostWait wait_;
  TParameterService* service_ = nullptr;
  std::string selected_;  // by name: a parameter never outlives its tree here
  uint8_t state_ = stDisconnected;
  uint8_t prepared_ = stUpdating;  // the state a granted turn goes to
};

using TParameterServiceScriptClass = THostClassOf<TParameterScriptInstance>;
