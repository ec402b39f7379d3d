#pragma once
// The open curve data windows, one per curve, kept by the curve manager:
// asking for a curve's window raises the open one or makes, binds and shows
// a new one. A window goes when the engineer closes it, when its curve goes,
// and with the curve service it shows a curve of. The forms come from the
// window layer (a static FormMaker, set while windows exist).
#include <functional>
#include <memory>
#include <vector>

class TCurve;
class TCurveDataViewModel;
class TCurveManager;
class TCurveService;
class TUnitManager;

// The window of one curve's values. The list binds it to its model (Show;
// nullptr unbinds) and lets it go with Release, after which the form frees
// itself as soon as its toolkit allows. The form calls OnClosed when the
// engineer closes it, outside its own event handling: the list then lets
// it go.
class ICurveDataViewForm {
 public:
  virtual ~ICurveDataViewForm() = default;
  virtual void Show(TCurveDataViewModel* model) = 0;
  // Brings the shown window to the front.
  virtual void Raise() = 0;
  virtual void Release() = 0;
  std::function<void()> OnClosed;
};

struct TCurveDataFormRelease {
  void operator()(ICurveDataViewForm* form) const { form->Release(); }
};
using TCurveDataFormPtr = std::unique_ptr<ICurveDataViewForm, TCurveDataFormRelease>;

class TCurveDataWindows {
 public:
  using FormMaker = std::function<TCurveDataFormPtr()>;
  static void SetFormMaker(FormMaker maker);
  static bool HasFormMaker();

  explicit TCurveDataWindows(const TCurveManager& manager);
  ~TCurveDataWindows();
  TCurveDataWindows(const TCurveDataWindows&) = delete;
  TCurveDataWindows& operator=(const TCurveDataWindows&) = delete;

  // The units windows made from now on show their curves in; none (no unit
  // tables): base values.
  void SetUnitManager(const TUnitManager* units) { units_ = units; }

  // The curve's window, shown and raised. Raises
  // "TCurveDataWindows.Show: ..." for a curve that is not the service's, or
  // when there are no windows.
  TCurveDataViewModel& Show(TCurveService& service, TCurve& curve);
  int Count() const { return static_cast<int>(windows_.size()); }
  // The open window of the curve, or none.
  TCurveDataViewModel* Find(const TCurve& curve) const;
  void Close(const TCurveDataViewModel& model);
  // The windows of that service's curves (the service goes).
  void CloseAll(const TCurveService& service);
  void CloseAll();

 private:
  struct TWindow {
    std::unique_ptr<TCurveDataViewModel> model;
    TCurveDataFormPtr form;
  };
  void CloseGone();
  void CloseWhere(const std::function<bool(const TCurveDataViewModel& model)>& closes);
  static void Free(TWindow window);

  const TCurveManager& manager_;
  const TUnitManager* units_ = nullptr;
  std::vector<TWindow> windows_;
};
