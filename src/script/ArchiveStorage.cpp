/*
 * Maps storage names onto entries of ".sla" archives under the program directory. The plugin
 * resolves a name against the archives that TArchiveManager shares, and Make binds a
 * TSLArchiveStorageObject to the archive and entry it found or chose. The object looks its entry
 * up through the archive on every call, so format and data changes land in the shared entry, and
 * Write saves every entry of the archive.
 */
#include "script/ArchiveStorage.h"

#include "runtime/Exception.h"
#include "script/StorageManager.h"
#include "script/StoragePath.h"

void TSLArchiveStorageObject::Init(std::string name, std::shared_ptr<TSLArchive> archive, std::string entryName) {
  if (archive_) throw Exception(std::string(ClassName()) + " error: archive storage object already initialized");
  name_ = std::move(name);
  archive_ = std::move(archive);
  entryName_ = std::move(entryName);
  // Creating the entry here lets every later call through Entry find it; a new entry is plain text
  // with no object.
  if (!archive_->HasEntry(entryName_)) archive_->AddEntry(entryName_, sfASCII, nullptr);
}

// Looks the entry up by name on every call rather than holding it, so an entry removed from the
// archive since Init fails in GetEntry.
TSLArchive::Entry& TSLArchiveStorageObject::Entry(const char* operation) const {
  if (!archive_) throw Exception(std::string(ClassName()) + "." + operation + ": object not initialized");
  return archive_->GetEntry(entryName_);
}

TStorageFormat TSLArchiveStorageObject::GetFormat() const { return Entry("GetFormat").format; }
void TSLArchiveStorageObject::SetFormat(TStorageFormat format) { Entry("SetFormat").format = format; }
TSLObject* TSLArchiveStorageObject::GetData() { return archive_->GetData(Entry("GetData")); }

void TSLArchiveStorageObject::SetData(TSLObject* data) {
  TSLArchive::Entry& entry = Entry("SetData");
  // Marking it loaded keeps GetData from decoding the entry's old text from the file over the new
  // object.
  entry.data.reset(data);
  entry.loaded = true;
}

void TSLArchiveStorageObject::Read() { Entry("Read"); }

void TSLArchiveStorageObject::Write() {
  Entry("Write");
  archive_->Save();
}

// ---------------------------------------------------------------------------

std::optional<TArchiveStoragePlugin::Place> TArchiveStoragePlugin::Locate(std::string_view name,
                                                                         std::string* skipped) {
  const std::string path = manager_.ProgramDir() + std::string(name);
  // The deepest split comes first: for Archives\UnitService\Units.stx that is
  // Archives\UnitService.sla with entry Units.stx, then Archives.sla with UnitService\Units.stx,
  // and the first archive holding the entry wins.
  for (int i = storagepath::DirCount(path); i >= 1; --i) {
    storagepath::SplitResult split = storagepath::SplitName(path, i);
    const auto archiveFile = storagepath::ResolveExisting(split.left + ".sla");
    if (!archiveFile || !storagepath::IsRegularFile(*archiveFile)) continue;
    try {
      if (archives_.GetArchive(*archiveFile, false)->HasEntry(split.right))
        return Place{*archiveFile, std::move(split.right)};
    } catch (const std::exception& error) {
      const std::string why = "archive '" + *archiveFile + "' skipped: " + error.what();
      manager_.Warn(std::string(ClassName()) + ": " + why);
      if (skipped != nullptr && skipped->empty()) *skipped = why;
    }
  }
  return std::nullopt;
}

std::optional<TArchiveStoragePlugin::Place> TArchiveStoragePlugin::Creatable(std::string_view name) const {
  const std::string path = manager_.ProgramDir() + std::string(name);
  // Walks from the name's parent folder toward the program directory until a folder exists, then
  // places the archive one level below it; a level whose archive path cannot be resolved for
  // creation is passed over.
  for (int i = storagepath::DirCount(path) - 1; i >= 0; --i) {
    const auto folder = storagepath::ResolveExisting(storagepath::SplitName(path, i).left);
    if (!folder || !storagepath::IsDirectory(*folder)) continue;
    storagepath::SplitResult split = storagepath::SplitName(path, i + 1);
    const auto archiveFile = storagepath::ResolveForCreate(split.left + ".sla");
    if (!archiveFile) continue;
    return Place{*archiveFile, std::move(split.right)};
  }
  return std::nullopt;
}

TSLRef<TSLStorageObject> TArchiveStoragePlugin::Make(std::string_view name, const Place& place,
                                                     bool withDebugInfo) {
  TSLRef<TSLArchiveStorageObject> object(new TSLArchiveStorageObject(false));
  object->Init(std::string(name), archives_.GetArchive(place.archiveFile, withDebugInfo), place.entryName);
  return object;
}

TSLRef<TSLStorageObject> TArchiveStoragePlugin::GetObject(std::string_view name, TStorageAccess,
                                                          bool withDebugInfo) {
  std::string skipped;
  const auto place = Locate(name, &skipped);
  if (!place)
    throw Exception("object '" + std::string(name) + "' not found" + (skipped.empty() ? "" : " (" + skipped + ")"));
  return Make(name, *place, withDebugInfo);
}

std::string TArchiveStoragePlugin::WhyNotFound(std::string_view name) {
  std::string skipped;
  Locate(name, &skipped);
  return skipped;
}

TSLRef<TSLStorageObject> TArchiveStoragePlugin::CreateObject(std::string_view name) {
  if (const auto place = Locate(name)) return Make(name, *place, false);
  const auto place = Creatable(name);
  if (!place) throw Exception("object '" + std::string(name) + "' can not be created");
  TSLRef<TSLStorageObject> object = Make(name, *place, false);
  // Only a new place gets this reset: the entry is marked loaded with no object, so Save does not
  // look for its text in the file.
  object->SetData(nullptr);
  object->SetFormat(sfASCII);
  return object;
}
