/*
 * The Qt side of a profile's edit window. The form itself stays hidden and lends out its panel
 * (one tab per model page) and its status bar (the profile's name) through two view controls; Show
 * binds a model and sets the name.
 */
#include "ui/curves/ProfileEditForm.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "curves/Profile.h"
#include "ui/QtText.h"

TProfileEditForm::TProfileEditForm()
    : panel_(new QWidget(this)),
      status_(new QWidget(this)),
      pages_(new QTabWidget(panel_)),
      name_(new QLabel(status_)),
      panelControl_(*panel_),
      statusControl_(*status_) {
  // Only panel_ and status_ appear on screen, through the view controls.
  hide();
  auto* layout = new QVBoxLayout(panel_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pages_, 1);
  for (const std::string& page : TProfileEditModel::Pages()) pages_->addTab(new QWidget(pages_), ToQt(page));
  auto* bar = new QHBoxLayout(status_);
  bar->setContentsMargins(2, 0, 2, 0);
  bar->addWidget(name_, 1);
}

TProfileEditForm::~TProfileEditForm() = default;

void TProfileEditForm::Show(TProfileEditModel* model) {
  model_ = model;
  // Without a model the name label is emptied.
  name_->setText(model_ != nullptr ? ToQt(model_->Profile().Name()) : QString());
}

void InstallQtProfileEditViews() {
  TProfileEditViewFactory::SetFormMaker([]() -> std::unique_ptr<IProfileEditForm> {
    return std::make_unique<TProfileEditForm>();
  });
}

void RemoveQtProfileEditViews() { TProfileEditViewFactory::SetFormMaker(nullptr); }
