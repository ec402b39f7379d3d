#pragma once
// The one way the program reaches stored script objects: configuration
// files, scripts, the tables packed in archives, objects a script saves. A
// name with a plugin's prefix ("file://", "archive://", "clipboard://") goes
// to that plugin alone; a bare name is offered to the searchable plugins in
// the order they were registered. Start-up creates one manager and owns it;
// the manager owns its plugins, the decoder and encoder every storage object
// shares and the storage ID table.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/ObjectText.h"
#include "script/ScriptClass.h"
#include "script/StorageIDManager.h"
#include "script/StorageObject.h"

class TSLCryptFile;
class TSLContextImplementation;
class TSLDictionary;
class TSLInterpreter;
class TScriptTaskFactoryInterface;
class TScriptTaskInterface;

class TStorageManager {
 public:
  // programDir is where relative archive names start and the first search
  // path ("/" separators, with or without a trailing "/").
  explicit TStorageManager(std::string programDir);
  ~TStorageManager();
  TStorageManager(const TStorageManager&) = delete;
  TStorageManager& operator=(const TStorageManager&) = delete;

  const char* ClassName() const { return "TStorageManager"; }
  // With a trailing "/".
  const std::string& ProgramDir() const { return programDir_; }

  TSLRef<TSLStorageObject> GetObject(std::string_view name, TStorageAccess mode = kStorageRead);
  TSLRef<TSLStorageObject> GetObject(std::string_view name, TStorageAccess mode, bool withDebugInfo);
  TSLRef<TSLStorageObject> CreateObject(std::string_view name);
  bool ObjectExists(std::string_view name);

  // An absolute name when it exists; else the current directory, then each
  // search path in order. The OS path of the first existing file.
  std::optional<std::string> FindFile(std::string_view name) const;
  // A folder name; relative ones are taken inside the program directory.
  void AddSearchPath(std::string_view path);
  const std::vector<std::string>& SearchPaths() const { return searchPaths_; }
  // Takes ownership; the plugin is asked for bare names when searchable.
  TStoragePluginInterface& RegisterPlugin(std::unique_ptr<TStoragePluginInterface> plugin, bool searchable);
  // The registered plugin with exactly this prefix ("archive://"), else nullptr.
  TStoragePluginInterface* PluginWithPrefix(std::string_view prefix) const;

  bool DefaultDebugInfo() const { return defaultDebugInfo_; }
  void SetDefaultDebugInfo(bool flag) { defaultDebugInfo_ = flag; }

  // Object text for everyone who stores objects; one decode or encode at a
  // time (main thread only).
  TSLObject* TextToObject(std::string text) { return text_.TextToObject(std::move(text)); }
  std::string ObjectToText(TSLObject* object) { return text_.ObjectToText(object); }
  TSLStreamDecoder& Decoder() { return text_.Decoder(); }
  TSLStreamEncoder& Encoder() { return text_.Encoder(); }
  TStorageIDManager& IDs() { return ids_; }

  // The stored forms shared by files and archive entries. ReadStoredText
  // reads from the file's position up to end, deciphering "%SLE" text, and
  // tells which format it found; WriteStoredText writes text in format.
  static std::string ReadStoredText(TSLCryptFile& file, int64_t end, TStorageFormat& format);
  static void WriteStoredText(TSLCryptFile& file, std::string_view text, TStorageFormat format);
  // The object of stored text (nil for text without one); syntax errors name
  // the storage registered under storageId.
  TSLObject* DecodeStored(std::string text, uint16_t storageId, bool withDebugInfo);

  // The script side: the interpreter every context shares, the system
  // dictionary of built-in procedures and the class dictionary of host
  // classes. Made on first use.
  TSLInterpreter& Interpreter();
  TSLDictionary& SystemDictionary();
  TSLDictionary& ClassDictionary();
  // Adds a procedure to the system dictionary (a name already there fails).
  void RegisterProcedure(std::string_view name, TSLObject* procedure);
  // A new idle context whose dictionary stack holds, bottom to top, the
  // system dictionary ("System"), the class dictionary ("Create") and a new
  // empty dictionary ("Global").
  TSLRef<TSLContextImplementation> CreateContext(bool withDebugInfo);
  // Adds a factory for scriptClass (owned from now on) to the class
  // dictionary; a name already there fails with "%s.AnnounceScriptClass:
  // class with name '%s' already announced".
  void AnnounceScriptClass(std::string_view name, std::unique_ptr<TScriptClass> scriptClass, int flags);
  bool IsScriptClassAnnounced(std::string_view name);
  // Defines the object of the storage name + ".stx" in the context's current
  // dictionary under the file-name part of name.
  void ImportIntoContext(std::string_view name, TSLContextImplementation& context);
  // When the context is debugged and data was read with debug information,
  // tells the debugger of the context's task about data's source.
  void AnnounceDebugSource(TSLContextImplementation& context, TSLObject* data);

  // Script tasks come from the factory start-up installs (not owned); without
  // one CreateScriptTask fails with "TStorageManager.CreateScriptTask: no
  // script task factory".
  void SetScriptTaskFactory(TScriptTaskFactoryInterface* factory) { taskFactory_ = factory; }
  TScriptTaskFactoryInterface* ScriptTaskFactory() const { return taskFactory_; }
  TScriptTaskInterface* CreateScriptTask();

  // Where storage reports what it tolerated (an unreadable archive met while
  // resolving a name); start-up points it at the debug log's warnings.
  void SetWarningSink(std::function<void(const std::string&)> sink) { warningSink_ = std::move(sink); }
  void Warn(const std::string& text) const {
    if (warningSink_) warningSink_(text);
  }

 private:
  // The plugin whose prefix starts name (name then without it), else nullptr.
  TStoragePluginInterface* PluginForPrefix(std::string_view& name) const;

  std::string programDir_;
  std::vector<std::string> searchPaths_;
  std::vector<std::unique_ptr<TStoragePluginInterface>> plugins_;
  std::vector<TStoragePluginInterface*> searchable_;
  TStorageIDManager ids_;
  TSLObjectText text_;
  bool defaultDebugInfo_ = false;
  std::function<void(const std::string&)> warningSink_;
  TScriptTaskFactoryInterface* taskFactory_ = nullptr;
  // Before the dictionaries, so it outlives the factories that point to it.
  std::vector<std::unique_ptr<TScriptClass>> scriptClasses_;
  TSLRef<TSLInterpreter> interpreter_;
  TSLRef<TSLDictionary> system_;
  TSLRef<TSLDictionary> classes_;
};
