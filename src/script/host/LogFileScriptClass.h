#pragma once
// "LogFile": a text file a script writes and reads byte by byte, with a
// line-end character (LF at first: lines are then written as CR LF and read
// with a CR before the LF dropped) and a delimiter character (the byte 0 at
// first) for writing fields.
#include <memory>
#include <vector>
#include <string>

#include "script/CharFile.h"
#include "script/SLRef.h"
#include "script/host/HostClassBase.h"

class TLogFile {
 public:
  static constexpr const char* kScriptName = "TLogFileScriptClass";
  using TMethodEntry = THostClassOf<TLogFile>::TMethodEntry;
  static const std::vector<TMethodEntry>& Methods();

  TLogFile(const THostEnvironment&, TContextInterface&) {}
  ~TLogFile();
  TLogFile(const TLogFile&) = delete;
  TLogFile& operator=(const TLogFile&) = delete;

  void Open(TContextInterface& c);
  void Close(TContextInterface& c);
  void WriteString(TContextInterface& c);
  void WriteReal(TContextInterface& c);
  void WriteInt(TContextInterface& c);
  void WriteLine(TContextInterface& c);
  void WriteDelimiter(TContextInterface& c);
  void SetDelimiter(TContextInterface& c);
  void GetDelimiter(TContextInterface& c);
  void ReadLine(TContextInterface& c);
  void Eof(TContextInterface& c);
  void SetLineEnd(TContextInterface& c);
  void GetLineEnd(TContextInterface& c);
  void ReadChars(TContextInterface& c);

 private:
  TSLCharFile& Readable(const char* method);
  TSLCharFile& Writable(const char* method);
  void CloseFile();
  static char FirstChar(const std::string& text, const char* method);

  TSLRef<TSLCharFile> file_;
  int mode_ = 0;
  char lineEnd_ = '\n';
  char delimiter_ = '\0';
};

using TLogFileScriptClass = THostClassOf<TLogFile>;
