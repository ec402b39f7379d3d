#pragma once
// Archive entries as storage ("archive://" names, and bare names an archive
// holds). A name such as Archives\UnitService\Units.stx is looked for in the
// deepest archive first (entry Units.stx of Archives\UnitService.sla), then
// toward the program directory (entry UnitService\Units.stx of
// Archives.sla). Entries are read on first use; Write saves the whole
// archive.
#include <memory>
#include <optional>
#include <string>

#include "script/Archive.h"
#include "script/StorageObject.h"

class TSLArchiveStorageObject : public TSLStorageObject {
 public:
  explicit TSLArchiveStorageObject(bool autoRelease) : TSLStorageObject(autoRelease) {}
  const char* ClassName() const override { return "TSLArchiveStorageObject"; }

  // Once only; adds an empty plain entry when the archive lacks it.
  void Init(std::string name, std::shared_ptr<TSLArchive> archive, std::string entryName);

  std::string GetName() const override { return name_; }
  TStorageFormat GetFormat() const override;
  void SetFormat(TStorageFormat format) override;
  TSLObject* GetData() override;
  void SetData(TSLObject* data) override;
  // Only checks the entry: its object is decoded by GetData.
  void Read() override;
  void Write() override;

  TSLArchive* Archive() const { return archive_.get(); }
  const std::string& EntryName() const { return entryName_; }

 private:
  TSLArchive::Entry& Entry(const char* operation) const;

  std::string name_;
  std::shared_ptr<TSLArchive> archive_;
  std::string entryName_;
};

class TArchiveStoragePlugin : public TStoragePluginInterface {
 public:
  explicit TArchiveStoragePlugin(TStorageManager& manager)
      : TStoragePluginInterface(manager), archives_(manager) {}
  using TStoragePluginInterface::GetObject;
  const char* ClassName() const override { return "TArchiveStoragePlugin"; }
  bool ObjectExists(std::string_view name) override { return Locate(name).has_value(); }
  TSLRef<TSLStorageObject> GetObject(std::string_view name, TStorageAccess mode, bool withDebugInfo) override;
  bool CanCreate(std::string_view name) override { return Locate(name) || Creatable(name); }
  TSLRef<TSLStorageObject> CreateObject(std::string_view name) override;
  std::string GetPrefix() const override { return "archive://"; }
  std::string WhyNotFound(std::string_view name) override;

  TArchiveManager& Archives() { return archives_; }

 private:
  struct Place {
    std::string archiveFile;  // OS path of the ".sla" file
    std::string entryName;    // with "\" separators
  };
  // The deepest archive that holds name. An archive that cannot be read
  // counts as not holding it (with a warning), so one broken file does not
  // break unrelated names; skipped gets the first such archive's error.
  std::optional<Place> Locate(std::string_view name, std::string* skipped = nullptr);
  // Where a new entry named name would go: the archive one level below the
  // deepest existing folder of the name.
  std::optional<Place> Creatable(std::string_view name) const;
  TSLRef<TSLStorageObject> Make(std::string_view name, const Place& place, bool withDebugInfo);

  TArchiveManager archives_;
};
