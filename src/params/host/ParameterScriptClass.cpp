/*
 * Implements the script class "ParameterService" as a state machine over state_. Connect binds
 * client_ to a device's parameter service. Prepare asks for a turn and suspends the script in
 * wait_. Serve, called by the provider, runs the service's PrepareUpdate or PrepareModify once the
 * turn is granted, then resumes the script. Between Prepare and Execute the script queues
 * parameters with UpdateParameter or SetParameterValue. Execute starts the cycle, and Serve
 * releases the turn when it ends. Each checked call goes through Service(), which drops the
 * instance to state 0 once the service is gone.
 */
#include "params/host/ParameterScriptClass.h"

#include "app/log/DebugLog.h"
#include "devices/DeviceManager.h"
#include "params/Parameter.h"
#include "params/ParameterService.h"
#include "units/UnitManager.h"

namespace {
constexpr const char* kName = "ParameterService";

std::string Who(const char* method) { return std::string(kName) + "." + method; }
}  // namespace

// The table is built once, on first use, as a function-local static, and every instance shares it.
const std::vector<TParameterScriptInstance::TMethodEntry>& TParameterScriptInstance::Methods() {
  static const std::vector<TMethodEntry> methods = {
      {"Connect", &TParameterScriptInstance::Connect},
      {"Disconnect", &TParameterScriptInstance::Disconnect},
      {"PrepareUpdate", &TParameterScriptInstance::PrepareUpdate},
      {"ExecuteUpdate", &TParameterScriptInstance::ExecuteUpdate},
      {"DiscardUpdate", &TParameterScriptInstance::DiscardUpdate},
      {"PrepareModify", &TParameterScriptInstance::PrepareModify},
      {"ExecuteModify", &TParameterScriptInstance::ExecuteModify},
      {"DiscardModify", &TParameterScriptInstance::DiscardModify},
      {"SelectParameter", &TParameterScriptInstance::SelectParameter},
      {"GetParameterValue", &TParameterScriptInstance::GetParameterValue},
      {"SetParameterValue", &TParameterScriptInstance::SetParameterValue},
      {"UpdateParameter", &TParameterScriptInstance::UpdateParameter},
      {"GetIntValue", &TParameterScriptInstance::GetIntValue},
      {"GetROMValue", &TParameterScriptInstance::GetROMValue},
      // After the others, so that their indexes stay what scripts know.
      {"GetParameterUnit", &TParameterScriptInstance::GetParameterUnit},
  };
  return methods;
}

TParameterScriptInstance::TParameterScriptInstance(const THostEnvironment& environment, TContextInterface&)
    : environment_(environment) {
  client_.OnServe = [this](TServiceClient&) { Serve(); };
  // A notification continues the service's current client only while this instance is still
  // connected; after Disconnect it is ignored.
  client_.OnNotify = [this](void*) {
    if (service_ != nullptr && client_.IsConnected()) service_->ContinueCurrentClient();
  };
}

// The same order as Disconnect: the pending wait is cancelled before client_ lets go of the
// provider.
TParameterScriptInstance::~TParameterScriptInstance() {
  wait_.Cancel();
  client_.Disconnect();
}

void TParameterScriptInstance::Require(uint8_t state, const char* method) const {
  if (state_ != state) throw Exception(std::string(method) + " isn't allowed in this state");
}

// A failed check also resets state_ and service_, so every later call except Connect is refused
// until the script connects again.
TParameterService& TParameterScriptInstance::Service(const char* method) {
  if (service_ == nullptr || !client_.IsConnected()) {
    state_ = stDisconnected;
    service_ = nullptr;
    throw Exception(Who(method) + ": not connected");
  }
  return *service_;
}

// selected_ takes the name before the lookup and is cleared again when the service has no such
// parameter.
TParameter& TParameterScriptInstance::Select(const std::string& name, const char* method) {
  selected_ = name;
  TParameter* p = Service(method).FindParameter(name);
  if (p == nullptr) {
    selected_.clear();
    throw Exception(std::string("select parameter before using ") + method);
  }
  return *p;
}

TUnitSystem TParameterScriptInstance::UnitSystem() const {
  const TUnitManager* units = environment_.Find<TUnitManager>();
  // Without an installed unit manager, texts are given in SI.
  return units != nullptr ? units->UnitSystem() : usSI;
}

void TParameterScriptInstance::Connect(TContextInterface& context) {
  // The device name is popped before anything can fail. An existing connection, in any state, is
  // dropped first, so a failing lookup below leaves the instance disconnected.
  const std::string name = context.PopString();
  if (state_ != stDisconnected) Disconnect(context);
  Require(stDisconnected, "Connect");
  TDeviceService& service =
      environment_.Need<TDeviceManager>(Who("Connect"), "device manager").GetDeviceService(name, kName);
  // The device's service registered under kName must really be a parameter service; any other
  // service type is refused.
  auto* parameters = dynamic_cast<TParameterService*>(&service);
  if (parameters == nullptr) throw Exception(Who("Connect") + ": service '" + kName + "' is no parameter service");
  client_.Connect(parameters->Provider());
  service_ = parameters;
  state_ = stConnected;
}

void TParameterScriptInstance::Disconnect(TContextInterface&) {
  wait_.Cancel();
  client_.Disconnect();
  service_ = nullptr;
  selected_.clear();
  state_ = stDisconnected;
}

// --- Turns and cycles.

void TParameterScriptInstance::Prepare(TContextInterface& context, const char* method, uint8_t prepared) {
  // Only from state 1. Service() is called here only for its connection check. The script then
  // stays suspended in state 2 until Serve completes the wait.
  Require(stConnected, method);
  Service(method);
  prepared_ = prepared;
  state_ = stWaitingForTurn;
  wait_.Start(context, [this] { client_.Request(); });
}

// Only from the prepared state (4 or 6). If starting the cycle raises, state_ goes back to that
// state, so the script can still discard.
void TParameterScriptInstance::Execute(TContextInterface& context, const char* method, uint8_t from, uint8_t running) {
  Require(from, method);
  TParameterService& service = Service(method);
  state_ = running;
  // The cycle may end inside Execute (nothing to send): the wait is begun
  // only if it has not.
  try {
    wait_.Start(context, [&] {
      if (running == stUpdateRunning) {
        service.ExecuteUpdate(&client_);
      } else {
        service.ExecuteModify(&client_);
      }
    });
  } catch (...) {
    state_ = from;
    throw;
  }
}

// Gives up a prepared cycle without executing it: the service drops what was queued under client_,
// the turn is released and the instance is idle in state 1.
void TParameterScriptInstance::Discard(const char* method, uint8_t from) {
  Require(from, method);
  TParameterService& service = Service(method);
  if (from == stUpdating) {
    service.DiscardUpdate(&client_);
  } else {
    service.DiscardModify(&client_);
  }
  client_.Release();
  state_ = stConnected;
}

// The provider's call while the client has its turn: the turn granted, or
// the cycle ended and the service continued the client.
void TParameterScriptInstance::Serve() {
  // A turn granted for a pending Prepare. A failing prepare is logged instead of raised, because
  // this runs in the provider's callback. In both cases the wait is completed, so the script
  // resumes.
  if (state_ == stWaitingForTurn) {
    client_.Wait(kMxInfinite);  // the script holds the turn between its calls
    state_ = stTurn;
    try {
      if (prepared_ == stUpdating) {
        service_->PrepareUpdate(&client_);
      } else {
        service_->PrepareModify(&client_);
      }
      state_ = prepared_;
    } catch (const std::exception& e) {
      // The script goes on in state 1, where its next step is refused.
      DebugError(Who(prepared_ == stUpdating ? "PrepareUpdate" : "PrepareModify") + ": " + e.what());
      client_.Release();
      state_ = stConnected;
    }
    wait_.Complete();
    return;
  }
  // The running cycle has ended. The state passes through 3 while the turn is released, then the
  // instance is idle in state 1 and the script continues.
  if (state_ == stUpdateRunning || state_ == stModifyRunning) {
    state_ = stTurn;
    client_.Release();
    state_ = stConnected;
    wait_.Complete();
    return;
  }
  client_.Wait(kMxInfinite);  // a turn nobody asked for here: hold still
}

void TParameterScriptInstance::PrepareUpdate(TContextInterface& context) { Prepare(context, "PrepareUpdate", stUpdating); }

void TParameterScriptInstance::ExecuteUpdate(TContextInterface& context) {
  Execute(context, "ExecuteUpdate", stUpdating, stUpdateRunning);
}

void TParameterScriptInstance::DiscardUpdate(TContextInterface&) { Discard("DiscardUpdate", stUpdating); }

void TParameterScriptInstance::PrepareModify(TContextInterface& context) {
  // The second step of a modification is asking for the turn.
  Require(stConnected, "Request");
  Prepare(context, "PrepareModify", stModifying);
}

void TParameterScriptInstance::ExecuteModify(TContextInterface& context) {
  Execute(context, "ExecuteModify", stModifying, stModifyRunning);
}

void TParameterScriptInstance::DiscardModify(TContextInterface&) { Discard("DiscardModify", stModifying); }

// --- Parameters.

void TParameterScriptInstance::SelectParameter(TContextInterface& context) {
  const std::string name = context.PopString();
  Service("SelectParameter");
  // Unlike Select, an unknown name clears the selection without raising.
  selected_ = Service("SelectParameter").FindParameter(name) != nullptr ? name : std::string();
}

void TParameterScriptInstance::GetParameterValue(TContextInterface& context) {
  context.PushString(TextOf(context.PopString(), "GetParameterValue").first);
}

// A value's text alone does not say what it measures; the unit text goes
// with it in the same unit system.
void TParameterScriptInstance::GetParameterUnit(TContextInterface& context) {
  context.PushString(TextOf(context.PopString(), "GetParameterUnit").second);
}

// Select raises on an unknown name. Value and unit come from one GetText call in one unit system,
// so they always match.
std::pair<std::string, std::string> TParameterScriptInstance::TextOf(const std::string& name, const char* method) {
  std::pair<std::string, std::string> text;
  Select(name, method).GetText(text.first, text.second, UnitSystem());
  return text;
}

void TParameterScriptInstance::SetParameterValue(TContextInterface& context) {
  // The name is taken from the top of the stack and the value from beneath it.
  const std::string name = context.PopString();
  const std::string value = context.PopString();
  // Only while a modification is prepared. The text is converted in the current unit system, then
  // the parameter is queued for the modify cycle under client_.
  Require(stModifying, "SetParameterValue");
  TParameter& p = Select(name, "SetParameterValue");
  p.SetText(value, UnitSystem());
  p.RequestModify(&client_);
}

void TParameterScriptInstance::UpdateParameter(TContextInterface& context) {
  const std::string name = context.PopString();
  // Only while an update is prepared; the parameter is queued for the next update cycle under
  // client_.
  Require(stUpdating, "UpdateParameter");
  Select(name, "UpdateParameter").RequestUpdate(&client_);
}

void TParameterScriptInstance::GetIntValue(TContextInterface& context) {
  context.PushInteger(Select(context.PopString(), "GetIntValue").GetValue());
}

void TParameterScriptInstance::GetROMValue(TContextInterface&) {}
