/*
 * Connects the parameter view window to the parameter service that owns the directory on display.
 * The factory builds each view with a form from the process-wide form maker. The view makes a
 * TParameterViewModel when it is attached and drops it when detached or destroyed, handing the
 * form the model or nullptr to match. The three window actions open a parameter set, save a class
 * and print the tree. Each runs only while a model exists, and any exception it raises is shown to
 * the engineer as a message.
 */
#include "params/ParameterAppView.h"

#include <exception>

#include "app/model/ModelItem.h"
#include "devices/Device.h"
#include "params/Parameter.h"
#include "params/ParameterService.h"
#include "params/ParameterTreePrint.h"
#include "params/ParameterViewModel.h"
#include "runtime/Exception.h"

namespace {

// Function-local static, so the maker is constructed on first use, whatever the order of static
// initialisation.
TParAppViewFactory::FormMaker& Maker() {
  static TParAppViewFactory::FormMaker maker;
  return maker;
}

}  // namespace

void TParAppViewFactory::SetFormMaker(FormMaker maker) { Maker() = std::move(maker); }
bool TParAppViewFactory::HasFormMaker() { return static_cast<bool>(Maker()); }

std::unique_ptr<TApplicationView> TParAppViewFactory::CreateView() {
  // Without a window layer no view can be made, and the caller gets this exception instead of a
  // view without a form.
  if (!Maker()) throw Exception("TParAppViewFactory.CreateView: no window for parameter views");
  return std::make_unique<TParameterAppView>(*this, Maker()(), unitSystem_, storage_);
}

TParameterAppView::TParameterAppView(TApplicationViewFactory& factory, std::unique_ptr<IParameterViewForm> form,
                                     std::function<TUnitSystem()> unitSystem, TStorageManager* storage)
    : TApplicationView(factory),
      form_(std::move(form)),
      unitSystem_(std::move(unitSystem)),
      storage_(storage),
      print_(std::make_unique<TParameterTreePrint>()) {
  SetPanel(form_->Panel());
  SetStatusBar(form_->StatusBar());
  const auto ours = [](int32_t tag) { return tag == atOpenProject || tag == atSave || tag == atPrint; };
  // Only the three own tags are claimed; every other action is left to the base view. Print also
  // stays disabled while a print is running.
  OnUpdateAction = [this, ours](TViewAction& action, bool& handled) {
    if (!ours(action.Tag)) return;
    handled = true;
    action.Enabled = model_ != nullptr && (action.Tag != atPrint || !print_->Running());
  };
  OnExecuteAction = [this, ours](TViewAction& action, bool& handled) {
    if (model_ == nullptr || !ours(action.Tag)) return;
    handled = true;
    try {
      if (action.Tag == atOpenProject) {
        LoadSet();
      } else if (action.Tag == atSave) {
        SaveClass();
      } else {
        Print();
      }
    } catch (const std::exception& e) {
      form_->ShowMessage(e.what());
    }
  };
}

// Destroying an attached view hands the form nullptr before the model goes.
TParameterAppView::~TParameterAppView() { Close(); }

void TParameterAppView::Notify(TViewEvent event) {
  if (event == veAttached) Open();
  if (event == veDetached || event == veDestroyed) Close();
  TApplicationView::Notify(event);
}

void TParameterAppView::Open() {
  // A second attach replaces the model. An item whose data is not a parameter hosted by a
  // TParameterService leaves the view without a model, so all three actions stay disabled.
  Close();
  TParameter* directory = ModelItem() != nullptr ? ModelItem()->Data().As<TParameter>() : nullptr;
  auto* service = directory != nullptr ? dynamic_cast<TParameterService*>(&directory->Host()) : nullptr;
  if (service == nullptr) return;
  model_ = std::make_unique<TParameterViewModel>(*service, *directory, service->Device().GetProperty("UserName"),
                                                 unitSystem_);
  model_->SetStorage(storage_);
  form_->Show(model_.get());
}

void TParameterAppView::Close() {
  if (!model_) return;
  // The form lets go of the model before the model is freed.
  form_->Show(nullptr);
  model_.reset();
}

void TParameterAppView::LoadSet() {
  // Another set can't start while one is being read or written; the form beeps instead.
  if (model_->SetOperationRunning()) return form_->Beep();
  const std::optional<std::string> file = form_->AskFile("Config File|*.*", "", false);
  if (!file) return;
  model_->ReadSet("file://" + *file);
  const std::vector<TSetDifference> differences = model_->Differences();
  if (differences.empty()) return form_->ShowMessage("The drive already holds every value of this set.");
  if (!form_->ConfirmWrite(differences)) return;
  // Only the differences the engineer confirmed in the list are written.
  model_->WriteSet(true, nullptr);
}

void TParameterAppView::SaveClass() {
  if (model_->SetOperationRunning()) return form_->Beep();
  const std::optional<std::string> caption = form_->ChooseOne("Save Parameter Class", model_->ClassCaptions());
  if (!caption) return;
  // Class directories from descriptions have no extension of their own; an
  // empty one would let the dialog show no file at all.
  const std::optional<std::string> file = form_->AskFile("Config File (*.*)|*.*", "", true);
  if (!file) return;
  IParameterViewForm* form = form_.get();
  model_->SaveClass(*caption, "file://" + *file, [form] { form->Beep(); });
}

void TParameterAppView::Print() {
  TParameter* root = model_->Service().Root();
  // An empty tree, or a print already running, only beeps.
  if (root == nullptr || print_->Running()) return form_->Beep();
  // The printer is chosen now, in the engineer's click; the printing itself
  // follows the reading of the values, inside a turn of the scheduler.
  std::shared_ptr<IPrintTarget> target = form_->ChoosePrinter();
  if (!target) return;
  IParameterViewForm* form = form_.get();
  TParameterService* service = &model_->Service();
  // The whole tree is read with the model's user mask, in SI units when no unit system is given.
  // The callback holds the printer target until the document is printed, and warns first when the
  // service has fallen to ssError.
  print_->Start(*service, *root, model_->UserMask(), unitSystem_ ? unitSystem_() : usSI,
                [target, form, service](const TPrintDocument& document) {
                  if (service->State() == ssError)
                    form->ShowMessage("The drive did not answer: the values it did not give are printed \"not valid\".");
                  try {
                    target->Print(document);
                  } catch (const std::exception& e) {
                    form->ShowMessage(e.what());
                  }
                });
}
