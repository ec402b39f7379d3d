/*
 * Script access to one character file per instance. Open resolves a storage path and opens or
 * creates a TSLCharFile in mode 0, 1 or 2. The write and read methods work on that file through
 * Readable and Writable, which raise prefixed errors when no file is open or writing is not
 * allowed. The delimiter and line end are single characters chosen by the script. Methods gives
 * the index order scripts call by.
 */
#include "script/host/LogFileScriptClass.h"

#include <optional>

#include "runtime/Exception.h"
#include "script/NumberText.h"
#include "script/StoragePath.h"

namespace {

std::string Prefix(const char* method) { return std::string(TLogFile::kScriptName) + "." + method + ": "; }

}  // namespace

// Closes any open file even when the script never called Close.
TLogFile::~TLogFile() { CloseFile(); }

void TLogFile::CloseFile() {
  if (!file_) return;
  // The file is moved out before Close, so file_ is already empty if Close raises and is never
  // closed twice.
  TSLRef<TSLCharFile> file = std::move(file_);
  file->Close();
}

void TLogFile::Open(TContextInterface& c) {
  // The mode comes off the stack first and the name second.
  const int64_t mode = c.PopInteger();
  const std::string name = c.PopString();
  if (mode < 0 || mode > 2) throw Exception(Prefix("Open") + "wrong mode " + std::to_string(mode));
  // The old file is closed only after the mode is accepted, so a wrong mode leaves it open.
  CloseFile();
  // Write mode resolves a path for creation, and the other modes need an existing file. When
  // resolution fails, the name is used as an OS path.
  const std::optional<std::string> path =
      mode == TSLCharFile::kWrite ? storagepath::ResolveForCreate(name) : storagepath::ResolveExisting(name);
  TSLRef<TSLCharFile> file(new TSLCharFile(false));
  file->SetFileName(path ? *path : storagepath::ToOsPath(name));
  if (mode == TSLCharFile::kWrite) {
    try {
      file->Rewrite();
    } catch (const std::exception&) {
      // A failure to create is reported with the script's own name.
      throw Exception(Prefix("Open") + "File '" + name + "' couldn't be created");
    }
  } else {
    file->Open(static_cast<int>(mode));
    // Read-write mode starts at the end, so writes append.
    if (mode == TSLCharFile::kReadWrite) file->Seek(file->GetSize());
  }
  // These are set only after opening succeeds, so a failed Open leaves no file open.
  file_ = std::move(file);
  mode_ = static_cast<int>(mode);
}

void TLogFile::Close(TContextInterface&) { CloseFile(); }

TSLCharFile& TLogFile::Readable(const char* method) {
  if (!file_) throw Exception(Prefix(method) + "file not opened");
  return *file_;
}

TSLCharFile& TLogFile::Writable(const char* method) {
  TSLCharFile& file = Readable(method);
  if (mode_ == TSLCharFile::kRead) throw Exception(Prefix(method) + "file not opened for writing");
  return file;
}

char TLogFile::FirstChar(const std::string& text, const char* method) {
  if (text.empty()) throw Exception(Prefix(method) + "empty string");
  return text.front();
}

void TLogFile::WriteString(TContextInterface& c) {
  const std::string text = c.PopString();
  Writable("WriteString").WriteBytes(text);
}

void TLogFile::WriteReal(TContextInterface& c) {
  const double value = c.PopReal();
  Writable("WriteReal").WriteBytes(sltext::FormatGeneral(value));
}

void TLogFile::WriteInt(TContextInterface& c) {
  const int64_t value = c.PopInteger();
  Writable("WriteInt").WriteBytes(std::to_string(value));
}

void TLogFile::WriteLine(TContextInterface&) {
  TSLCharFile& file = Writable("WriteLine");
  // A line end of '\n' is written as CR LF; any other character is written as that single byte.
  if (lineEnd_ == '\n')
    file.WriteBytes("\r\n");
  else
    file.WriteChar(static_cast<uint8_t>(lineEnd_));
}

void TLogFile::WriteDelimiter(TContextInterface&) {
  Writable("WriteDelimiter").WriteChar(static_cast<uint8_t>(delimiter_));
}

void TLogFile::SetDelimiter(TContextInterface& c) { delimiter_ = FirstChar(c.PopString(), "SetDelimiter"); }
void TLogFile::GetDelimiter(TContextInterface& c) { c.PushString(std::string(1, delimiter_)); }
void TLogFile::SetLineEnd(TContextInterface& c) { lineEnd_ = FirstChar(c.PopString(), "SetLineEnd"); }
void TLogFile::GetLineEnd(TContextInterface& c) { c.PushString(std::string(1, lineEnd_)); }

void TLogFile::ReadLine(TContextInterface& c) {
  std::string line = Readable("ReadLine").ReadUntil(std::string_view(&lineEnd_, 1));
  // This matches WriteLine: with '\n' as line end, a trailing CR is dropped.
  if (lineEnd_ == '\n' && !line.empty() && line.back() == '\r') line.pop_back();
  c.PushString(std::move(line));
}

// Having no open file counts as end of file, so an Eof loop ends without raising.
void TLogFile::Eof(TContextInterface& c) { c.PushBoolean(!file_ || file_->IsEOF()); }

void TLogFile::ReadChars(TContextInterface& c) {
  const int64_t count = c.PopInteger();
  // A negative count is refused, while zero is passed on to ReadChars.
  if (count < 0) throw Exception(Prefix("ReadChars") + "negative count " + std::to_string(count));
  c.PushString(Readable("ReadChars").ReadChars(count));
}

// The position in this list is the script's method index, so inserting an entry shifts every index
// after it.
const std::vector<TLogFile::TMethodEntry>& TLogFile::Methods() {
  static const std::vector<TMethodEntry> methods = {
      {"Open", &TLogFile::Open},
      {"Close", &TLogFile::Close},
      {"WriteString", &TLogFile::WriteString},
      {"WriteReal", &TLogFile::WriteReal},
      {"WriteInt", &TLogFile::WriteInt},
      {"WriteLine", &TLogFile::WriteLine},
      {"WriteDelimiter", &TLogFile::WriteDelimiter},
      {"SetDelimiter", &TLogFile::SetDelimiter},
      {"GetDelimiter", &TLogFile::GetDelimiter},
      {"ReadLine", &TLogFile::ReadLine},
      {"Eof", &TLogFile::Eof},
      {"SetLineEnd", &TLogFile::SetLineEnd},
      {"GetLineEnd", &TLogFile::GetLineEnd},
      {"ReadChars", &TLogFile::ReadChars},
  };
  return methods;
}
