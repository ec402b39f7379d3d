/*
 * Installs curve support. It makes the curve manager, which reports errors through the program's
 * notifier, and the data type list with curves registered, and provides both. It then registers
 * the data and curve device services with the device manager and provides the object windows'
 * manager. The registered factories capture raw pointers to objects this subsystem owns, so they
 * are valid only while it lives.
 */
#include "curves/host/CurveSubsystem.h"

#include "app/ports/UiPorts.h"
#include "curves/Curve.h"
#include "curves/CurveDataWindows.h"
#include "curves/CurveManager.h"
#include "curves/CurveService.h"
#include "curves/DataService.h"
#include "curves/DataTypeList.h"
#include "curves/ObjCntManager.h"
#include "devices/DeviceManager.h"
#include "script/StorageManager.h"
#include "units/UnitManager.h"

TCurveSubsystem::TCurveSubsystem() = default;
TCurveSubsystem::~TCurveSubsystem() = default;

void TCurveSubsystem::Install(TProgramContext& program) {
  IUserNotifier* notifier = program.notifier;
  TStorageManager& storage = program.services.Need<TStorageManager>(Name(), "storage manager");
  manager_ =
      std::make_unique<TCurveManager>(storage,
                                      [notifier](const std::string& text) { notifier->Message(text, MsgKind::Error); });
  dataTypes_ = std::make_unique<TEloDataTypeList>();
  const TCurveManager* curves = manager_.get();
  // A curve is rebuilt from its stored info and data dictionaries through the curve manager.
  dataTypes_->RegisterType(TCurve::kTypeName, [curves](const TSLDictionary& info, const TSLDictionary& data) {
    return std::unique_ptr<TEloDataObject>(TCurve::CreateOpen(*curves, info, data));
  });
  Provide(program, dataTypes_.get());
  manager_->RegisterStandardWizards();
  manager_->LoadCurveTypes();
  manager_->LoadCurveInfo();
  // The unit manager is looked up with Find here rather than Need, and the same lookup is passed
  // to the object windows' manager.
  manager_->DataWindows().SetUnitManager(program.services.Find<TUnitManager>());
  Provide(program, manager_.get());

  TDeviceManager& devices = program.services.Need<TDeviceManager>(Name(), "device manager");
  const TEloDataTypeList* types = dataTypes_.get();
  // Each device gets its own data service, built on the one shared type list.
  devices.RegisterDeviceService(TDataService::kServiceName, [types](TDevice& device, TSLDictionary* config) {
    return std::unique_ptr<TDeviceService>(std::make_unique<TDataService>(device, config, *types));
  });
  // Constructed from *manager_, so it must come after the curve manager exists.
  objects_ = std::make_unique<TObjCntManager>(*manager_, program.services.Find<TUnitManager>());
  Provide(program, objects_.get());
  TStorageManager* scripts = &storage;
  TObjCntManager* objects = objects_.get();
  // Each new curve service takes its list and curve view factories from the object windows'
  // manager at creation.
  devices.RegisterDeviceService(TCurveService::kServiceName,
                                [curves, scripts, objects](TDevice& device, TSLDictionary* config) {
                                  auto service = std::make_unique<TCurveService>(device, config, *curves, *scripts);
                                  service->ListViewFactory = objects->ListViewFactory();
                                  service->CurveViewFactory = objects->CurveViewFactory();
                                  return std::unique_ptr<TDeviceService>(std::move(service));
                                });
}
