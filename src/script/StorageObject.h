#pragma once
// What the storage manager hands out: a storage object holds one script
// object (its data) under a storage name, knows whether the text is plain or
// enciphered, and reads or writes it. Plugins turn names into storage
// objects; the manager picks the plugin.
#include <string>
#include <string_view>

#include "script/SLObject.h"
#include "script/SLRef.h"

enum TStorageFormat : int { sfUnknown = 0, sfASCII = 1, sfEASCII = 2 };
enum TStorageAccess : int { kStorageRead = 0, kStorageWrite = 1, kStorageReadWrite = 2 };

// The script-side spellings: "R", "W", "RW" and "unknown", "ascii",
// "eascii", all without regard to case.
TStorageAccess ParseStorageAccess(std::string_view text);
TStorageFormat ParseStorageFormat(std::string_view text);
const char* StorageFormatName(TStorageFormat format);

class TSLStorageObject : public TSLObject {
 public:
  const char* ClassName() const override { return "TSLStorageObject"; }
  virtual std::string GetName() const = 0;
  virtual TStorageFormat GetFormat() const = 0;
  virtual void SetFormat(TStorageFormat format) = 0;
  virtual TSLObject* GetData() = 0;
  // Retains the new object and releases the old one.
  virtual void SetData(TSLObject* data) = 0;
  virtual void Read() = 0;
  virtual void Write() = 0;

 protected:
  explicit TSLStorageObject(bool autoRelease) : TSLObject(autoRelease) {}
};

class TStorageManager;

// A way to store objects, chosen by a name prefix ("file://") or, for a
// searchable plugin, by knowing a bare name. Owned by the storage manager.
class TStoragePluginInterface {
 public:
  explicit TStoragePluginInterface(TStorageManager& manager) : manager_(manager) {}
  virtual ~TStoragePluginInterface() = default;
  TStoragePluginInterface(const TStoragePluginInterface&) = delete;
  TStoragePluginInterface& operator=(const TStoragePluginInterface&) = delete;

  virtual const char* ClassName() const = 0;
  virtual bool ObjectExists(std::string_view name) = 0;
  TSLRef<TSLStorageObject> GetObject(std::string_view name);
  TSLRef<TSLStorageObject> GetObject(std::string_view name, TStorageAccess mode);
  virtual TSLRef<TSLStorageObject> GetObject(std::string_view name, TStorageAccess mode,
                                             bool withDebugInfo) = 0;
  virtual bool CanCreate(std::string_view name) = 0;
  virtual TSLRef<TSLStorageObject> CreateObject(std::string_view name) = 0;
  virtual std::string GetPrefix() const = 0;
  // Why name was not found where it could have been (an archive on its
  // path that cannot be read), or "": the not-found error names it.
  virtual std::string WhyNotFound(std::string_view) { return {}; }

 protected:
  TStorageManager& manager_;
};
