/*
 * File-backed storage objects and the plugin that hands them out. The plugin resolves names
 * through the manager's FindFile. GetObject initializes an object and reads it unless it is opened
 * write-only, while CreateObject reuses an existing file or a creation path and opens it
 * write-only in plain format. Read decodes through the manager under the storage ID registered at
 * Init, and Write encodes first, writes a temporary file and then commits it.
 */
#include "script/FileStorage.h"

#include <optional>

#include "platform/ProgramPath.h"
#include "runtime/Exception.h"
#include "script/CharFile.h"
#include "script/StorageManager.h"
#include "script/StoragePath.h"

TSLFileStorageObject::TSLFileStorageObject(bool autoRelease, TStorageManager& manager)
    : TSLStorageObject(autoRelease), manager_(manager) {}

void TSLFileStorageObject::Init(std::string path, TStorageAccess mode, bool withDebugInfo) {
  if (initialized_) throw Exception(std::string(ClassName()) + " error: file storage object already initialized");
  initialized_ = true;
  path_ = std::move(path);
  mode_ = mode;
  withDebugInfo_ = withDebugInfo;
  // The ID comes from the path, so debug information of decoded values points back to this file.
  storageId_ = manager_.IDs().GetID(path_);
}

void TSLFileStorageObject::Read() {
  if (mode_ == kStorageWrite)
    throw Exception(std::string(ClassName()) + ".Read: storage object '" + path_ + "' was opened as write only");
  auto file = MakeSLRef<TSLCryptFile>();
  file->SetFileName(path_);
  file->SetStorageID(storageId_);
  file->SetStorageName(path_);
  file->Open(TSLCharStream::kRead);
  std::string text;
  try {
    TStorageFormat found = sfUnknown;
    text = TStorageManager::ReadStoredText(*file, file->GetSize(), found);
  } catch (...) {
    file->Close();
    throw;
  }
  file->Close();
  // If decoding throws, reset never runs and the previous data stays.
  data_.reset(manager_.DecodeStored(std::move(text), storageId_, withDebugInfo_));
  // The format found while reading is discarded, so a later Write uses sfASCII unless the format
  // is set again.
  format_ = sfASCII;
}

void TSLFileStorageObject::Write() {
  if (mode_ == kStorageRead)
    throw Exception(std::string(ClassName()) + ".Write: storage object '" + path_ + "' was opened as read only");
  // Encoded first: a value that cannot be written leaves the old file alone.
  const std::string text = manager_.ObjectToText(data_.get());
  const std::string tmp = path_ + ".tmp~";
  const std::string what = std::string(ClassName()) + ".Write";
  auto file = MakeSLRef<TSLCryptFile>();
  file->SetFileName(tmp);
  try {
    file->Rewrite();
    TStorageManager::WriteStoredText(*file, text, format_);
    file->Close();
  } catch (const std::exception& error) {
    file->Close();
    // The partial temporary file is deleted, and the original error text is kept inside the new
    // message.
    std::remove(tmp.c_str());
    throw Exception(what + ": could not write file '" + path_ + "' (" + error.what() + ")");
  }
  storagepath::CommitTemporaryFile(tmp, path_, what);
}

// ---------------------------------------------------------------------------

bool TFileStoragePlugin::ObjectExists(std::string_view name) { return manager_.FindFile(name).has_value(); }

TSLRef<TSLStorageObject> TFileStoragePlugin::GetObject(std::string_view name, TStorageAccess mode,
                                                       bool withDebugInfo) {
  const auto path = manager_.FindFile(name);
  if (!path) throw Exception(std::string(ClassName()) + " error: no object named " + std::string(name) + " found");
  // The object is created with autoRelease set to false.
  TSLRef<TSLFileStorageObject> object(new TSLFileStorageObject(false, manager_));
  object->Init(*path, mode, withDebugInfo);
  // A write-only object gets no data until SetData is called.
  if (mode != kStorageWrite) object->Read();
  return object;
}

std::optional<std::string> TFileStoragePlugin::CreationPath(std::string_view name) const {
  // A name with no path components has no creation path, and relative names are resolved against
  // the current directory.
  if (storagepath::Components(name).empty()) return std::nullopt;
  if (storagepath::IsAbsolute(name)) return storagepath::ResolveForCreate(name);
  return storagepath::ResolveForCreate(platform::CurrentDir() + "/" + std::string(name));
}

bool TFileStoragePlugin::CanCreate(std::string_view name) { return CreationPath(name).has_value(); }

TSLRef<TSLStorageObject> TFileStoragePlugin::CreateObject(std::string_view name) {
  // A file already found through FindFile is reused before a new creation path is considered.
  auto path = manager_.FindFile(name);
  if (!path) path = CreationPath(name);
  if (!path)
    throw Exception(std::string(ClassName()) + ".CreateObject: Could not create object with name " +
                    std::string(name));
  TSLRef<TSLFileStorageObject> object(new TSLFileStorageObject(false, manager_));
  object->Init(*path, kStorageWrite, false);
  object->SetFormat(sfASCII);
  return object;
}
