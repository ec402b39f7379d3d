#include "script/host/ArchiveManagerScriptClass.h"

#include <filesystem>

#include "platform/AsciiText.h"
#include "runtime/Exception.h"
#include "script/Archive.h"
#include "script/ArchiveStorage.h"
#include "script/StorageManager.h"
#include "script/StoragePath.h"
#include "script/host/HostOperands.h"

namespace {

std::string Who(const char* method) { return std::string(TArchiveManagerInstance::kScriptName) + "." + method; }

// One spelling per file, so the archive is shared with the storage plugin's
// look-ups (which start from the absolute program directory).
std::string ArchivePath(const std::string& name) {
  // Tries an existing file first, then a path where one could be created, then the plain OS path;
  // absolute() and lexically_normal() then make "a/../b.sla" and "b.sla" the same key.
  std::optional<std::string> path = storagepath::ResolveExisting(name);
  if (!path) path = storagepath::ResolveForCreate(name);
  if (!path) path = storagepath::ToOsPath(name);
  return std::filesystem::absolute(*path).lexically_normal().string();
}

int64_t IndexOf(const TSLArchive& archive, const std::string& name) {
  // Returns the first entry whose name AsciiEquals matches, or -1 when none does.
  const std::vector<std::string> names = archive.EntryNames();
  for (size_t i = 0; i < names.size(); ++i)
    if (platform::AsciiEquals(names[i], name)) return static_cast<int64_t>(i);
  return -1;
}

}  // namespace

TArchiveManagerInstance::TArchiveManagerInstance(const THostEnvironment& environment, TContextInterface&)
    : storage_(environment.storage) {}

TArchiveManager& TArchiveManagerInstance::Archives() const {
  // The plugin is looked up on each call rather than kept. The call fails when there is no storage
  // manager or when the plugin at that prefix is not an archive plugin.
  auto* plugin = storage_ ? dynamic_cast<TArchiveStoragePlugin*>(storage_->PluginWithPrefix("archive://")) : nullptr;
  if (plugin == nullptr) throw Exception(Who("GetArchive") + ": no archive storage registered");
  return plugin->Archives();
}

TSLArchive& TArchiveManagerInstance::Pop(TContextInterface& c, const char* method) {
  return *archives_.Pop(c, Who(method));
}

std::string TArchiveManagerInstance::PopEntryName(TContextInterface& c, const char* method, TSLArchive*& archive) {
  // The index is on top and the archive handle below it. An index of -1, or one equal to Count(),
  // fails with the calling method's name in the message.
  const int64_t index = c.PopInteger();
  archive = &Pop(c, method);
  const std::vector<std::string> names = archive->EntryNames();
  if (index < 0 || index >= static_cast<int64_t>(names.size()))
    throw Exception(Who(method) + ": index " + std::to_string(index) + " out of range");
  return names[static_cast<size_t>(index)];
}

void TArchiveManagerInstance::GetArchive(TContextInterface& c) {
  const std::string accessText = c.PopString();
  const std::string name = c.PopString();
  ParseStorageAccess(accessText);  // every archive is read and written alike; the text must still be valid
  // The name is checked only after the access text, so an invalid access text is reported before
  // an empty name.
  if (name.empty()) throw Exception("Tried to open archive with empty filename");
  // The new handle is pushed. The caller's debug flag is passed on to the manager, which opens or
  // shares the archive at the resolved path.
  c.PushInteger(archives_.Add(Archives().GetArchive(ArchivePath(name), hostclass::CallerWantsDebugInfo(c))));
}

void TArchiveManagerInstance::GetIndexOfName(TContextInterface& c) {
  const std::string name = c.PopString();
  c.PushInteger(IndexOf(Pop(c, "GetIndexOfName"), name));
}

void TArchiveManagerInstance::GetNameAtIndex(TContextInterface& c) {
  TSLArchive* archive = nullptr;
  c.PushString(PopEntryName(c, "GetNameAtIndex", archive));
}

void TArchiveManagerInstance::GetFormatAtIndex(TContextInterface& c) {
  TSLArchive* archive = nullptr;
  const std::string name = PopEntryName(c, "GetFormatAtIndex", archive);
  c.PushString(StorageFormatName(archive->GetEntry(name).format));
}

void TArchiveManagerInstance::GetDataAtIndex(TContextInterface& c) {
  TSLArchive* archive = nullptr;
  const std::string name = PopEntryName(c, "GetDataAtIndex", archive);
  c.PushObject(archive->GetData(archive->GetEntry(name)));
}

void TArchiveManagerInstance::GetCount(TContextInterface& c) { c.PushInteger(Pop(c, "GetCount").Count()); }

void TArchiveManagerInstance::AddEntry(TContextInterface& c) {
  // Operands, top first: the data object, the format name, the entry name, then the archive
  // handle.
  TSLRef<TSLObject> data = hostclass::PopAnyObject(c);
  const TStorageFormat format = ParseStorageFormat(c.PopString());
  const std::string name = c.PopString();
  TSLArchive& archive = Pop(c, "AddEntry");
  archive.AddEntry(name, format, data.get());
  // Pushes the index the entry has after the add, found by its name.
  c.PushInteger(IndexOf(archive, name));
}

void TArchiveManagerInstance::RemoveEntryWithName(TContextInterface& c) {
  const std::string name = c.PopString();
  Pop(c, "RemoveEntryWithName").RemoveEntry(name);
}

void TArchiveManagerInstance::RemoveEntryAtIndex(TContextInterface& c) {
  TSLArchive* archive = nullptr;
  const std::string name = PopEntryName(c, "RemoveEntryAtIndex", archive);
  archive->RemoveEntry(name);
}

void TArchiveManagerInstance::Clear(TContextInterface& c) { Pop(c, "Clear").Clear(); }
void TArchiveManagerInstance::Write(TContextInterface& c) { Pop(c, "Write").Save(); }

void TArchiveManagerInstance::AddLink(TContextInterface& c) {
  // Operands, top first: the format name, the entry name, then the archive handle; no data is
  // popped for a link.
  const TStorageFormat format = ParseStorageFormat(c.PopString());
  const std::string name = c.PopString();
  TSLArchive& archive = Pop(c, "AddLink");
  archive.AddLink(name, format);
  c.PushInteger(IndexOf(archive, name));
}

const std::vector<TArchiveManagerInstance::TMethodEntry>& TArchiveManagerInstance::Methods() {
  using M = TArchiveManagerInstance;
  // Built once, on the first call; scripts call these members by the names given here.
  static const std::vector<TMethodEntry> methods = {
      {"GetArchive", &M::GetArchive},
      {"GetIndexOfName", &M::GetIndexOfName},
      {"GetNameAtIndex", &M::GetNameAtIndex},
      {"GetFormatAtIndex", &M::GetFormatAtIndex},
      {"GetDataAtIndex", &M::GetDataAtIndex},
      {"GetCount", &M::GetCount},
      {"AddEntry", &M::AddEntry},
      {"RemoveEntryWithName", &M::RemoveEntryWithName},
      {"RemoveEntryAtIndex", &M::RemoveEntryAtIndex},
      {"Clear", &M::Clear},
      {"Write", &M::Write},
      {"AddLink", &M::AddLink},
  };
  return methods;
}
