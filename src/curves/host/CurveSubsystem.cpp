#include "curves/host/CurveSubsystem.h"

#include "app/ports/UiPorts.h"
#include "curves/Curve.h"
#include "curves/CurveManager.h"
#include "curves/DataTypeList.h"
#include "script/StorageManager.h"

TCurveSubsystem::TCurveSubsystem() = default;
TCurveSubsystem::~TCurveSubsystem() = default;

void TCurveSubsystem::Install(TProgramContext& program) {
  IUserNotifier* notifier = program.notifier;
  manager_ =
      std::make_unique<TCurveManager>(program.services.Need<TStorageManager>(Name(), "storage manager"),
                                      [notifier](const std::string& text) { notifier->Message(text, MsgKind::Error); });
  dataTypes_ = std::make_unique<TEloDataTypeList>();
  const TCurveManager* curves = manager_.get();
  dataTypes_->RegisterType(TCurve::kTypeName, [curves](const TSLDictionary& info, const TSLDictionary& data) {
    return std::unique_ptr<TEloDataObject>(TCurve::CreateOpen(*curves, info, data));
  });
  Provide(program, dataTypes_.get());
  manager_->RegisterStandardWizards();
  manager_->LoadCurveTypes();
  manager_->LoadCurveInfo();
  Provide(program, manager_.get());
}
