#pragma once
// ".sla" archives: many named objects in one file, each entry a header and
// the object's text. Opening reads the headers only; an entry's object is
// decoded on first use. Saving writes the whole archive to a temporary file
// and swaps it in, leaving the previous version as ".bak".
//
// Layout of an entry (little-endian): magic "SLA" 0x04 and four zero bytes,
// version 10 (2 bytes), data length L (signed 8 bytes), name length N
// (2 bytes), length M of an unused text (2 bytes), the name, the unused text,
// then L bytes of object text (plain, or "%SLE" and the enciphered text).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AsciiText.h"
#include "script/SLRef.h"
#include "script/StorageObject.h"

class TSLCryptFile;

class TSLArchive {
 public:
  static constexpr int64_t kMagic = 0x04414C53;
  static constexpr uint16_t kVersion = 10;
  static constexpr int64_t kHeaderSize = 22;

  struct Entry {
    std::string name;
    TStorageFormat format = sfASCII;
    TSLRef<TSLObject> data;
    bool loaded = true;      // false while the object is still only on disk
    bool linked = false;     // saved as the bytes of the file beside the archive, unchanged
    int64_t dataStart = 0;   // in the read file
    int64_t dataLength = 0;
    uint16_t storageId = 0;
  };

  // Reads the entry headers of fileName (an OS path); a missing file is an
  // empty archive not yet on disk, an empty file an archive without entries.
  TSLArchive(TStorageManager& manager, std::string fileName, bool withDebugInfo);
  ~TSLArchive();
  TSLArchive(const TSLArchive&) = delete;
  TSLArchive& operator=(const TSLArchive&) = delete;

  const char* ClassName() const { return "TSLArchive"; }
  const std::string& FileName() const { return fileName_; }
  bool OnDisk() const { return onDisk_; }

  // Entries in name order, names compared without regard to case.
  int Count() const { return static_cast<int>(entries_.size()); }
  std::vector<std::string> EntryNames() const;
  bool HasEntry(std::string_view name) const;
  // Fails with "TSLArchive error: no entry named <name>".
  Entry& GetEntry(std::string_view name);
  // A taken name fails as a dictionary's AddObject does.
  Entry& AddEntry(std::string_view name, TStorageFormat format, TSLObject* data);
  // An entry whose text is, at every save, the file named like the entry in
  // the folder beside the archive ("Lib.sla", entry "a.sct": "Lib\a.sct").
  // A taken name fails as AddEntry does.
  Entry& AddLink(std::string_view name, TStorageFormat format);
  void RemoveEntry(std::string_view name);
  void Clear() { entries_.clear(); }

  // The entry's object, decoded from the file on first use.
  TSLObject* GetData(Entry& entry);
  // Loads every entry, then replaces the file (see the header).
  void Save();

 private:
  void ReadHeaders();
  [[noreturn]] void InvalidHeader() const;
  // fileName_ with its extension replaced.
  std::string Sibling(const char* extension) const;
  std::string EntryStorageName(std::string_view entry) const;
  std::string LinkedText(const Entry& entry) const;
  void SwapIn(const std::string& tmp);

  TStorageManager& manager_;
  std::string fileName_;
  bool withDebugInfo_;
  bool onDisk_ = false;
  TSLRef<TSLCryptFile> readFile_;
  std::map<std::string, Entry, platform::AsciiLess> entries_;
};

// The open archives by file name, so every storage object of one archive
// shares it; an archive closes when its last holder lets it go.
class TArchiveManager {
 public:
  explicit TArchiveManager(TStorageManager& manager) : manager_(manager) {}
  std::shared_ptr<TSLArchive> GetArchive(const std::string& fileName, bool withDebugInfo);

 private:
  TStorageManager& manager_;
  std::map<std::string, std::weak_ptr<TSLArchive>, platform::AsciiLess> open_;
};
