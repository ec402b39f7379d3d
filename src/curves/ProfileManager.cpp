/*
 * Owns the profile manager and profile edit view factories for its own lifetime. It hands out each
 * only while its form maker exists, and gives nullptr otherwise.
 */
#include "curves/ProfileManager.h"

#include "curves/ProfileManagerViews.h"

TProfileManager::TProfileManager()
    : profileViews_(std::make_unique<TProfileViewFactory>()), editViews_(std::make_unique<TProfileEditViewFactory>()) {}

TProfileManager::~TProfileManager() = default;

TApplicationViewFactory* TProfileManager::ProfileViewFactory() const {
  return TProfileViewFactory::HasFormMaker() ? profileViews_.get() : nullptr;
}

TApplicationViewFactory* TProfileManager::EditViewFactory() const {
  return TProfileEditViewFactory::HasFormMaker() ? editViews_.get() : nullptr;
}
