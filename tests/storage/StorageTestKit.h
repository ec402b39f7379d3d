#pragma once
// A program directory of its own per test (a fresh temporary folder) with a
// storage manager over it, the file and archive plugins searchable and the
// clipboard plugin on an in-memory clipboard, as start-up registers them.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "script/ArchiveStorage.h"
#include "script/ClipboardStorage.h"
#include "script/FileStorage.h"
#include "script/StorageManager.h"
#include "tests/script/ScriptTestKit.h"

class StorageTest : public ScriptTest {
 protected:
  StorageTest() {
    char pattern[] = "/tmp/dv_storage_XXXXXX";
    dir_ = ::mkdtemp(pattern);
    storage_.emplace(dir_);
    storage_->RegisterPlugin(std::make_unique<TFileStoragePlugin>(*storage_), true);
    archives_ = static_cast<TArchiveStoragePlugin*>(
        &storage_->RegisterPlugin(std::make_unique<TArchiveStoragePlugin>(*storage_), true));
    storage_->RegisterPlugin(std::make_unique<TClipboardStoragePlugin>(*storage_, clipboard_), false);
  }
  ~StorageTest() override { std::filesystem::remove_all(dir_); }
  void TearDown() override {
    storage_.reset();
    ScriptTest::TearDown();
  }

  std::string Path(const std::string& relative) const { return dir_ + "/" + relative; }
  void WriteFile(const std::string& relative, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
    std::ofstream(Path(relative), std::ios::binary) << bytes;
  }
  std::string ReadFile(const std::string& relative) const {
    std::ifstream in(Path(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // One archive entry in the on-disk layout, plain text data; length is
  // what the header claims (the data's own length unless given).
  static std::string EntryBytes(const std::string& name, const std::string& data,
                                std::optional<int64_t> length = std::nullopt) {
    std::string bytes("SLA\x04\0\0\0\0", 8);
    bytes += std::string("\x0A\0", 2);
    const int64_t l = length.value_or(static_cast<int64_t>(data.size()));
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((static_cast<uint64_t>(l) >> (8 * i)) & 0xFF));
    bytes.push_back(static_cast<char>(name.size() & 0xFF));
    bytes.push_back(static_cast<char>(name.size() >> 8));
    bytes += std::string("\0\0", 2);
    return bytes + name + data;
  }
  // The object text of what name holds.
  std::string TextOf(const std::string& name) {
    TSLRef<TSLStorageObject> object = storage_->GetObject(name);
    object->Read();
    return storage_->ObjectToText(object->GetData());
  }

  std::string dir_;
  TMemoryClipboard clipboard_;
  std::optional<TStorageManager> storage_;
  TArchiveStoragePlugin* archives_ = nullptr;
};
