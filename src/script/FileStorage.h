#pragma once
// Plain files as storage: "file://" names, and bare names found in the
// current directory or along the search paths. A file storage object reads
// its file when it is handed out for reading and writes it on Write,
// replacing the file only once the new text is complete on disk.
#include <optional>
#include <string>

#include "script/StorageObject.h"

class TSLFileStorageObject : public TSLStorageObject {
 public:
  TSLFileStorageObject(bool autoRelease, TStorageManager& manager);
  const char* ClassName() const override { return "TSLFileStorageObject"; }

  // Once only ("... error: file storage object already initialized").
  void Init(std::string path, TStorageAccess mode, bool withDebugInfo);

  std::string GetName() const override { return path_; }
  TStorageFormat GetFormat() const override { return format_; }
  void SetFormat(TStorageFormat format) override { format_ = format; }
  TSLObject* GetData() override { return data_.get(); }
  void SetData(TSLObject* data) override { data_.reset(data); }
  // After reading an enciphered file the format is plain again, so a later
  // Write produces plain text unless the format is set back.
  void Read() override;
  void Write() override;

 private:
  TStorageManager& manager_;
  bool initialized_ = false;
  std::string path_;
  TStorageAccess mode_ = kStorageRead;
  TStorageFormat format_ = sfUnknown;
  bool withDebugInfo_ = false;
  uint16_t storageId_ = 0;
  TSLRef<TSLObject> data_;
};

class TFileStoragePlugin : public TStoragePluginInterface {
 public:
  using TStoragePluginInterface::TStoragePluginInterface;
  using TStoragePluginInterface::GetObject;
  const char* ClassName() const override { return "TFileStoragePlugin"; }
  bool ObjectExists(std::string_view name) override;
  // Read at once unless opened write-only.
  TSLRef<TSLStorageObject> GetObject(std::string_view name, TStorageAccess mode, bool withDebugInfo) override;
  // The folder of name exists (no folder: the current directory).
  bool CanCreate(std::string_view name) override;
  TSLRef<TSLStorageObject> CreateObject(std::string_view name) override;
  std::string GetPrefix() const override { return "file://"; }

 private:
  // Where a new file named name goes, or nothing when its folder is missing.
  std::optional<std::string> CreationPath(std::string_view name) const;
};
