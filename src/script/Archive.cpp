/*
 * Keeps a named set of stored objects in one file of consecutive records, each a fixed header, the
 * entry's name, skipped extra bytes and its data. Opening reads only the headers, and GetData
 * decodes an entry on first use from the open read file. Linked entries take their text from a
 * sibling file until they are first saved. Save encodes every entry in memory, writes a temporary
 * file, swaps it in behind a backup, reopens it and records the new offsets. TArchiveManager hands
 * out one shared archive per file name while any holder keeps it alive.
 */
#include "script/Archive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "runtime/Exception.h"
#include "script/CharFile.h"
#include "script/StorageManager.h"
#include "script/StoragePath.h"

TSLArchive::TSLArchive(TStorageManager& manager, std::string fileName, bool withDebugInfo)
    : manager_(manager), fileName_(std::move(fileName)), withDebugInfo_(withDebugInfo) {
  if (fileName_.empty()) throw Exception("Tried to open archive with empty filename");
  // A name that is not a regular file yet gives an empty archive that Save will create; onDisk_
  // stays false, so SwapIn makes no backup.
  if (!storagepath::IsRegularFile(fileName_)) return;
  readFile_.reset(new TSLCryptFile(false));
  readFile_->SetFileName(fileName_);
  readFile_->Open(TSLCharStream::kRead);
  onDisk_ = true;
  try {
    ReadHeaders();
  } catch (...) {
    readFile_->Close();
    throw;
  }
}

TSLArchive::~TSLArchive() {
  if (readFile_) readFile_->Close();
}

void TSLArchive::InvalidHeader() const {
  throw Exception(std::string(ClassName()) + ".ReadHeader: Invalid file header in archive");
}

void TSLArchive::ReadHeaders() {
  TSLCryptFile& file = *readFile_;
  const int64_t size = file.GetSize();
  int64_t position = 0;
  while (position < size) {
    // Every length is checked against the file before it is used: a lying
    // header must not send the reader backwards or past the end.
    if (size - position < kHeaderSize) InvalidHeader();
    file.Seek(position);
    if (file.ReadInt64() != kMagic || file.ReadWord() != kVersion) InvalidHeader();
    const int64_t length = file.ReadInt64();
    const int64_t nameLength = file.ReadWord();
    const int64_t extraLength = file.ReadWord();
    // nameLength and extraLength are 16-bit words, so they are never negative; length must fit
    // into what remains after both of them.
    const int64_t available = size - position - kHeaderSize - nameLength - extraLength;
    if (length < 0 || available < 0 || length > available) InvalidHeader();
    std::string name = file.ReadChars(nameLength);
    const int64_t dataStart = position + kHeaderSize + nameLength + extraLength;
    // A duplicate name in the file makes the whole archive fail to open.
    if (entries_.count(name))
      throw Exception(std::string(ClassName()) + ".AddObject: object with name '" + name + "' already exists");
    file.Seek(dataStart);
    Entry entry;
    entry.name = name;
    // Data shorter than 4 bytes is taken as ASCII without probing it.
    entry.format = length >= 4 && file.DetectFormat() == sfEASCII ? sfEASCII : sfASCII;
    entry.loaded = false;
    entry.dataStart = dataStart;
    entry.dataLength = length;
    entry.storageId = manager_.IDs().GetID(EntryStorageName(name));
    entries_.emplace(std::move(name), std::move(entry));
    // The next record starts right after this one's data, so the loop ends exactly at size, or one
    // of the checks above throws first.
    position = dataStart + length;
  }
}

std::string TSLArchive::Sibling(const char* extension) const {
  const size_t slash = fileName_.find_last_of('/');
  const size_t dot = fileName_.find_last_of('.');
  // A dot counts as an extension only after the last slash: 'a/b.arc' gives 'a/b' plus the
  // extension, while 'a.d/b' keeps the whole name.
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? fileName_.substr(0, dot) : fileName_) + extension;
}

std::string TSLArchive::EntryStorageName(std::string_view entry) const {
  // Entry 'x' of 'a/b.arc' is named 'a/b\x'; this name is what the manager's IDs and the linked
  // file lookup use.
  return Sibling("") + "\\" + std::string(entry);
}

std::vector<std::string> TSLArchive::EntryNames() const {
  std::vector<std::string> names;
  for (const auto& [name, entry] : entries_) names.push_back(name);
  return names;
}

bool TSLArchive::HasEntry(std::string_view name) const { return entries_.find(name) != entries_.end(); }

TSLArchive::Entry& TSLArchive::GetEntry(std::string_view name) {
  auto found = entries_.find(name);
  if (found == entries_.end())
    throw Exception(std::string(ClassName()) + " error: no entry named " + std::string(name));
  return found->second;
}

TSLArchive::Entry& TSLArchive::AddEntry(std::string_view name, TStorageFormat format, TSLObject* data) {
  if (HasEntry(name))
    throw Exception(std::string(ClassName()) + ".AddObject: object with name '" + std::string(name) +
                    "' already exists");
  Entry entry;
  entry.name = std::string(name);
  entry.format = format;
  entry.data.reset(data);
  entry.storageId = manager_.IDs().GetID(EntryStorageName(name));
  return entries_.emplace(std::string(name), std::move(entry)).first->second;
}

TSLArchive::Entry& TSLArchive::AddLink(std::string_view name, TStorageFormat format) {
  Entry& entry = AddEntry(name, format, nullptr);
  entry.linked = true;
  entry.loaded = false;
  return entry;
}

std::string TSLArchive::LinkedText(const Entry& entry) const {
  const std::string source = EntryStorageName(entry.name);
  const std::optional<std::string> path = storagepath::ResolveExisting(source);
  std::ifstream in(path.value_or(storagepath::ToOsPath(source)), std::ios::binary);
  // Throws when the path does not resolve or the file cannot be opened; otherwise the whole file
  // is read as bytes.
  if (!path || !in)
    throw Exception(std::string(ClassName()) + ".Write: linked file '" + source + "' of entry '" + entry.name +
                    "' can not be read");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void TSLArchive::RemoveEntry(std::string_view name) {
  auto found = entries_.find(name);
  if (found == entries_.end())
    throw Exception(std::string(ClassName()) + ".RemoveObject: no entry named " + std::string(name));
  entries_.erase(found);
}

TSLObject* TSLArchive::GetData(Entry& entry) {
  if (entry.loaded) return entry.data.get();
  // A stored entry's data never starts at 0, because a header always precedes it, so 0 marks a
  // link that has not been saved yet.
  if (entry.linked && entry.dataStart == 0) {
    // Not in the archive yet: the object is whatever the linked file holds.
    entry.data.reset(manager_.DecodeStored(LinkedText(entry), entry.storageId, withDebugInfo_));
    entry.loaded = true;
    return entry.data.get();
  }
  readFile_->Seek(entry.dataStart);
  TStorageFormat format = sfASCII;
  // Reading stops at the entry's end, so the next record's header is never taken as data.
  std::string text = TStorageManager::ReadStoredText(*readFile_, entry.dataStart + entry.dataLength, format);
  entry.data.reset(manager_.DecodeStored(std::move(text), entry.storageId, withDebugInfo_));
  entry.loaded = true;
  return entry.data.get();
}

void TSLArchive::Save() {
  // Everything is in memory before the first byte is written, so neither a
  // broken entry nor the swap below can depend on the old file.
  struct Encoded {
    Entry* entry;
    std::string text;
  };
  std::vector<Encoded> encoded;
  for (auto& [name, entry] : entries_) {
    // A linked entry's text is read anew from its file at every Save, so the archive gets what
    // that file holds now.
    if (entry.linked) {
      encoded.push_back({&entry, LinkedText(entry)});
      continue;
    }
    // Loads any entry not read yet while the old file is still open for reading.
    GetData(entry);
    encoded.push_back({&entry, manager_.ObjectToText(entry.data.get())});
  }
  const std::string tmp = Sibling(".tmp");
  const std::string what = std::string(ClassName()) + ".Write";
  std::vector<int64_t> dataStarts;
  std::vector<int64_t> lengths;
  auto file = MakeSLRef<TSLCryptFile>();
  file->SetFileName(tmp);
  try {
    file->Rewrite();
    for (const Encoded& item : encoded) {
      // An EASCII entry's length counts 8 bytes beyond its text; the position check after writing
      // throws if the written count differs.
      const int64_t length = static_cast<int64_t>(item.text.size()) + (item.entry->format == sfEASCII ? 8 : 0);
      file->WriteInt64(kMagic);
      file->WriteWord(kVersion);
      file->WriteInt64(length);
      // The name length goes out as a 16-bit word, and no extra bytes are written.
      file->WriteWord(static_cast<uint16_t>(item.entry->name.size()));
      file->WriteWord(0);
      file->WriteBytes(item.entry->name);
      dataStarts.push_back(file->GetPosition());
      lengths.push_back(length);
      TStorageManager::WriteStoredText(*file, item.text, item.entry->format);
      if (file->GetPosition() != dataStarts.back() + length)
        throw Exception(what + ": entry '" + item.entry->name + "' was not written completely");
    }
    file->Close();
  } catch (const std::exception& error) {
    file->Close();
    // The temporary file is removed, and the archive file itself has not been touched yet.
    std::remove(tmp.c_str());
    throw Exception(what + ": error while writing into archive '" + fileName_ + "' (" + error.what() + ")");
  }
  // The read file is closed before the swap, since the old file is moved or replaced under it.
  if (readFile_) readFile_->Close();
  readFile_.reset();
  SwapIn(tmp);
  readFile_.reset(new TSLCryptFile(false));
  readFile_->SetFileName(fileName_);
  readFile_->Open(TSLCharStream::kRead);
  onDisk_ = true;
  // Offsets are recorded only after the swap, from the positions the write reported.
  for (size_t i = 0; i < encoded.size(); ++i) {
    encoded[i].entry->dataStart = dataStarts[i];
    encoded[i].entry->dataLength = lengths[i];
    // What a linked entry holds is read from the archive from now on.
    if (encoded[i].entry->linked) {
      encoded[i].entry->loaded = false;
      encoded[i].entry->data.reset();
    }
  }
}

void TSLArchive::SwapIn(const std::string& tmp) {
  const std::string what = std::string(ClassName()) + ".Write";
  if (!onDisk_) {
    storagepath::CommitTemporaryFile(tmp, fileName_, what);
    return;
  }
  const std::string backup = Sibling(".bak");
  // A missing backup is fine (ENOENT); any other failure removes the temporary file and throws.
  if (::unlink(backup.c_str()) != 0 && errno != ENOENT) {
    std::remove(tmp.c_str());
    throw Exception(what + ": could not delete backup file '" + backup + "'");
  }
  // A hard link keeps the archive name present the whole time; without
  // hard links the old file is moved aside and moved back on failure.
  bool moved = false;
  if (::link(fileName_.c_str(), backup.c_str()) != 0) {
    // When both the link and the rename fail, the commit goes ahead without a backup, and a failed
    // commit then restores nothing.
    moved = ::rename(fileName_.c_str(), backup.c_str()) == 0;
  }
  try {
    storagepath::CommitTemporaryFile(tmp, fileName_, what);
  } catch (const Exception&) {
    // Only a moved file is moved back; after a hard link the archive name never went away.
    if (moved) ::rename(backup.c_str(), fileName_.c_str());
    throw Exception(what + ": error while writing into archive;could not replace file '" + fileName_ +
                    "' with '" + tmp + "'");
  }
}

std::shared_ptr<TSLArchive> TArchiveManager::GetArchive(const std::string& fileName, bool withDebugInfo) {
  auto found = open_.find(fileName);
  if (found != open_.end()) {
    // An archive whose holders have all gone is dropped from the map and opened again from disk.
    if (auto archive = found->second.lock()) return archive;
    open_.erase(found);
  }
  auto archive = std::make_shared<TSLArchive>(manager_, fileName, withDebugInfo);
  open_.emplace(fileName, archive);
  return archive;
}
