#pragma once
// A curve manager with the five wizards over the program's data directory,
// for tests of curves that need no tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curves/CurveManager.h"
#include "script/ArchiveStorage.h"
#include "script/FileStorage.h"
#include "script/ObjectText.h"
#include "script/SLDictionary.h"
#include "script/StorageManager.h"

class CurveFixture : public ::testing::Test {
 protected:
  CurveFixture() {
    storage.RegisterPlugin(std::make_unique<TFileStoragePlugin>(storage), true);
    storage.RegisterPlugin(std::make_unique<TArchiveStoragePlugin>(storage), true);
    manager.RegisterStandardWizards();
  }

  static TSLRef<TSLDictionary> Parse(const std::string& text) {
    TSLRef<TSLObject> object(TSLObjectText().TextToObject(text));
    return TSLRef<TSLDictionary>(dynamic_cast<TSLDictionary*>(object.get()));
  }

  TStorageManager storage{std::string(DV_PROGRAM_DATA_DIR) + "/"};
  std::vector<std::string> shown;
  TCurveManager manager{storage, [this](const std::string& text) { shown.push_back(text); }};
};
