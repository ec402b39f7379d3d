/*
 * Routes storage names to plugins and holds the stored-text forms that plugins share. A name goes
 * first to the plugin whose prefix it starts with; otherwise each searchable plugin is asked in
 * the order it was registered. The read and write helpers switch a file's cipher on for enciphered
 * text and off again on the way out. DecodeStored wraps text in a string stream and a lookahead
 * stream for the shared decoder, tagged with the storage ID so that syntax errors can name their
 * source.
 */
#include "script/StorageManager.h"

#include "platform/AsciiText.h"
#include "platform/ProgramPath.h"
#include "runtime/Exception.h"
#include "script/SLDictionary.h"
#include "script/SLInterpreter.h"
#include "script/ScriptClass.h"
#include "script/StoragePath.h"
#include "script/CharFile.h"
#include "script/LookaheadStream.h"
#include "script/StreamDecoder.h"
#include "script/StringStream.h"

// ---------------------------------------------------------------------------
// Spellings and the plugin defaults

TStorageAccess ParseStorageAccess(std::string_view text) {
  // Only these three spellings are accepted; any other text throws, quoting what was given.
  if (platform::AsciiEquals(text, "R")) return kStorageRead;
  if (platform::AsciiEquals(text, "W")) return kStorageWrite;
  if (platform::AsciiEquals(text, "RW")) return kStorageReadWrite;
  throw Exception("illegal access attribute '" + std::string(text) + "'");
}

TStorageFormat ParseStorageFormat(std::string_view text) {
  if (platform::AsciiEquals(text, "UNKNOWN")) return sfUnknown;
  if (platform::AsciiEquals(text, "ASCII")) return sfASCII;
  if (platform::AsciiEquals(text, "EASCII")) return sfEASCII;
  throw Exception("unknown storage object format '" + std::string(text) + "'");
}

// sfUnknown and any other value fall to "unknown".
const char* StorageFormatName(TStorageFormat format) {
  switch (format) {
    case sfASCII: return "ascii";
    case sfEASCII: return "eascii";
    default: return "unknown";
  }
}

// These overloads let a plugin be called without a debug flag: they take the manager's current
// default.
TSLRef<TSLStorageObject> TStoragePluginInterface::GetObject(std::string_view name) {
  return GetObject(name, kStorageRead, manager_.DefaultDebugInfo());
}

TSLRef<TSLStorageObject> TStoragePluginInterface::GetObject(std::string_view name, TStorageAccess mode) {
  return GetObject(name, mode, manager_.DefaultDebugInfo());
}

// ---------------------------------------------------------------------------
// TStorageManager

TStorageManager::TStorageManager(std::string programDir) : programDir_(std::move(programDir)) {
  // "" becomes "/" and "/opt/app" becomes "/opt/app/", so search paths can be built by plain
  // concatenation.
  if (programDir_.empty() || programDir_.back() != '/') programDir_ += '/';
  searchPaths_.push_back(programDir_);
  // Syntax errors name the storage the text came from.
  Decoder().SetStorageNameResolver([this](uint16_t id) -> std::string {
    if (id == 0) return {};
    try {
      return ids_.GetIDInfo(id);
    } catch (const Exception&) {
      return {};
    }
  });
}

TStorageManager::~TStorageManager() = default;

TStoragePluginInterface* TStorageManager::PluginForPrefix(std::string_view& name) const {
  for (const auto& plugin : plugins_) {
    const std::string prefix = plugin->GetPrefix();
    if (name.substr(0, prefix.size()) == prefix) {
      name.remove_prefix(prefix.size());
      return plugin.get();
    }
  }
  return nullptr;
}

TSLRef<TSLStorageObject> TStorageManager::GetObject(std::string_view name, TStorageAccess mode) {
  return GetObject(name, mode, defaultDebugInfo_);
}

TSLRef<TSLStorageObject> TStorageManager::GetObject(std::string_view name, TStorageAccess mode,
                                                    bool withDebugInfo) {
  std::string_view rest = name;
  // A prefixed name goes to its plugin alone, with no fallback to the searchable plugins.
  if (TStoragePluginInterface* plugin = PluginForPrefix(rest)) return plugin->GetObject(rest, mode, withDebugInfo);
  for (TStoragePluginInterface* plugin : searchable_) {
    if (plugin->ObjectExists(name)) return plugin->GetObject(name, mode, withDebugInfo);
  }
  // A damaged archive that may have held the name is what the engineer
  // needs to hear of, not only that the name is missing.
  std::string why;
  // Every searchable plugin is asked for a reason, but only the first non-empty one goes into the
  // message.
  for (TStoragePluginInterface* plugin : searchable_)
    if (why.empty()) why = plugin->WhyNotFound(name);
  throw Exception(std::string(ClassName()) + ".GetObject: object with name '" + std::string(name) + "' not found" +
                  (why.empty() ? "" : " (" + why + ")"));
}

TSLRef<TSLStorageObject> TStorageManager::CreateObject(std::string_view name) {
  std::string_view rest = name;
  if (TStoragePluginInterface* plugin = PluginForPrefix(rest)) return plugin->CreateObject(rest);
  for (TStoragePluginInterface* plugin : searchable_) {
    if (plugin->CanCreate(name)) return plugin->CreateObject(name);
  }
  throw Exception(std::string(ClassName()) + ".CreateObject: could not create object '" + std::string(name) + "'");
}

bool TStorageManager::ObjectExists(std::string_view name) {
  std::string_view rest = name;
  if (TStoragePluginInterface* plugin = PluginForPrefix(rest)) return plugin->ObjectExists(rest);
  for (TStoragePluginInterface* plugin : searchable_) {
    if (plugin->ObjectExists(name)) return true;
  }
  return false;
}

// The lambda accepts only paths that resolve to an existing regular file; a directory of the same
// name is skipped.
std::optional<std::string> TStorageManager::FindFile(std::string_view name) const {
  auto regularFile = [](const std::string& candidate) -> std::optional<std::string> {
    auto resolved = storagepath::ResolveExisting(candidate);
    if (resolved && storagepath::IsRegularFile(*resolved)) return resolved;
    return std::nullopt;
  };
  // A name without components, such as "", never matches a file.
  if (storagepath::Components(name).empty()) return std::nullopt;
  if (storagepath::IsAbsolute(name)) return regularFile(std::string(name));
  // The current directory is tried before every search path, including the program directory.
  if (auto found = regularFile(platform::CurrentDir() + "/" + std::string(name))) return found;
  for (const std::string& path : searchPaths_) {
    if (auto found = regularFile(path + std::string(name))) return found;
  }
  return std::nullopt;
}

void TStorageManager::AddSearchPath(std::string_view path) {
  std::string full = storagepath::IsAbsolute(path) ? std::string(path) : programDir_ + std::string(path);
  // "scripts" becomes the program directory plus "scripts/". A trailing backslash is also kept as
  // a separator.
  if (full.back() != '/' && full.back() != '\\') full += '/';
  searchPaths_.push_back(std::move(full));
}

TStoragePluginInterface& TStorageManager::RegisterPlugin(std::unique_ptr<TStoragePluginInterface> plugin,
                                                         bool searchable) {
  // The reference is taken before the move, because plugin is empty afterwards.
  TStoragePluginInterface& registered = *plugin;
  plugins_.push_back(std::move(plugin));
  // searchable_ holds pointers into plugins_ that it does not own; they stay valid because plugins
  // are never removed.
  if (searchable) searchable_.push_back(&registered);
  return registered;
}

TStoragePluginInterface* TStorageManager::PluginWithPrefix(std::string_view prefix) const {
  for (const auto& plugin : plugins_)
    if (plugin->GetPrefix() == prefix) return plugin.get();
  return nullptr;
}

std::string TStorageManager::ReadStoredText(TSLCryptFile& file, int64_t end, TStorageFormat& format) {
  const int64_t start = file.GetPosition();
  // Fewer than 4 bytes between start and end are always read as ASCII, without asking the file.
  format = end - start >= 4 && file.DetectFormat() == sfEASCII ? sfEASCII : sfASCII;
  if (format == sfEASCII) {
    file.SetCipher(true);
    file.ReadCryptHeader();
  }
  // The guard switches the cipher off even when reading throws, and also for ASCII text, where it
  // was never on.
  struct CipherOff {
    TSLCryptFile& file;
    ~CipherOff() { file.SetCipher(false); }
  } cipherOff{file};
  // The count is taken from the position after any crypt header, so only the text itself is read.
  return file.ReadChars(end - file.GetPosition());
}

void TStorageManager::WriteStoredText(TSLCryptFile& file, std::string_view text, TStorageFormat format) {
  if (format == sfEASCII) {
    file.SetCipher(true);
    file.WriteCryptHeader();
  }
  // As in reading, the guard leaves the file unciphered whatever WriteBytes does.
  struct CipherOff {
    TSLCryptFile& file;
    ~CipherOff() { file.SetCipher(false); }
  } cipherOff{file};
  file.WriteBytes(text);
}

TSLObject* TStorageManager::DecodeStored(std::string text, uint16_t storageId, bool withDebugInfo) {
  auto stream = MakeSLRef<TSLStringStream>();
  stream->SetText(std::move(text));
  stream->SetStorageID(storageId);
  // A nonzero storageId must still be live, or GetIDInfo throws before any decoding begins.
  if (storageId != 0) stream->SetStorageName(ids_.GetIDInfo(storageId));
  auto lookahead = MakeSLRef<TSLLookaheadStream>();
  lookahead->SetSource(stream.get());
  // The string stream is read through a lookahead stream; both are held by references until the
  // decode returns.
  return Decoder().DecodeChecked(*lookahead, withDebugInfo);
}
