#pragma once
// Objects exchanged through the clipboard as object text under the private
// format "ZizezudAze ESD". The one object is "clipboard://cb.data"; reading
// it gives an array of the objects found in the clipboard text.
#include "script/Clipboard.h"
#include "script/StorageObject.h"

class TSLClipboardStorageObject : public TSLStorageObject {
 public:
  TSLClipboardStorageObject(bool autoRelease, TStorageManager& manager, IClipboard& clipboard)
      : TSLStorageObject(autoRelease), manager_(manager), clipboard_(clipboard) {}
  const char* ClassName() const override { return "TSLClipboardStorageObject"; }

  std::string GetName() const override { return "cb.data"; }
  TStorageFormat GetFormat() const override { return sfASCII; }
  void SetFormat(TStorageFormat format) override;
  // Reads the clipboard on first use, so a fresh object is never empty-handed.
  TSLObject* GetData() override;
  void SetData(TSLObject* data) override;
  void Read() override;
  void Write() override;

 private:
  TStorageManager& manager_;
  IClipboard& clipboard_;
  TSLRef<TSLObject> data_;
  bool hasData_ = false;
};

class TClipboardStoragePlugin : public TStoragePluginInterface {
 public:
  static constexpr const char* kFormatName = "ZizezudAze ESD";
  static constexpr const char* kObjectName = "cb.data";

  TClipboardStoragePlugin(TStorageManager& manager, IClipboard& clipboard)
      : TStoragePluginInterface(manager), clipboard_(clipboard) {}
  using TStoragePluginInterface::GetObject;
  const char* ClassName() const override { return "TClipboardStoragePlugin"; }
  bool ObjectExists(std::string_view name) override;
  TSLRef<TSLStorageObject> GetObject(std::string_view name, TStorageAccess mode, bool withDebugInfo) override;
  bool CanCreate(std::string_view name) override { return name == kObjectName; }
  TSLRef<TSLStorageObject> CreateObject(std::string_view name) override;
  std::string GetPrefix() const override { return "clipboard://"; }

 private:
  IClipboard& clipboard_;
};
