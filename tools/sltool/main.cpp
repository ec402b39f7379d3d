// sltool: the command-line companion for the program's object text and ".sla"
// archives.
//   sltool pack ARCHIVE ENTRY=FILE...   put object text files into an archive
//   sltool list ARCHIVE                 the archive's entries, one per line
//   sltool decode FILE                  read object text and write it back out
//   sltool encipher IN OUT              object text (plain or enciphered) to an
//   sltool decipher IN OUT              enciphered ("%SLE") or a plain file
//   sltool run FILE | run -e TEXT       run a script headless; prints the final
//                                       operand stack as object text, bottom
//                                       first, one value per line
// Entry names keep their backslashes ("Config\Orvatek.ini"). Errors go to
// stderr and end with status 1; usage errors with status 2.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ProgramPath.h"
#include "platform/Stderr.h"
#include "script/Archive.h"
#include "script/ArchiveStorage.h"
#include "script/FileStorage.h"
#include "script/SLArray.h"
#include "script/SLHeadlessRun.h"
#include "script/ObjectText.h"
#include "script/RefObj.h"
#include "script/StorageManager.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("sltool: can't read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int Pack(TStorageManager& storage, const std::string& archivePath, const std::vector<std::string>& items) {
  TSLArchive archive(storage, archivePath, false);
  TSLObjectText text;
  for (const std::string& item : items) {
    const size_t eq = item.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == item.size()) {
      std::cerr << "sltool: expected ENTRY=FILE, got '" << item << "'\n";
      return 2;
    }
    const std::string entry = item.substr(0, eq), file = item.substr(eq + 1);
    TSLObject* object = text.TextToObject(ReadFile(file));
    if (object == nullptr) throw std::runtime_error("sltool: " + file + " holds no object");
    if (archive.HasEntry(entry)) archive.RemoveEntry(entry);
    archive.AddEntry(entry, sfASCII, object);
  }
  archive.Save();
  return 0;
}

int List(TStorageManager& storage, const std::string& archivePath) {
  TSLArchive archive(storage, archivePath, false);
  if (!archive.OnDisk()) throw std::runtime_error("sltool: no archive " + archivePath);
  for (const std::string& name : archive.EntryNames())
    std::cout << name << '\t' << archive.GetEntry(name).dataLength << '\n';
  return 0;
}

std::string FileName(const std::string& path) { return "file://" + std::filesystem::absolute(path).string(); }

// Plain or enciphered, as the program reads it.
int Decode(TStorageManager& storage, const std::string& file) {
  storage.RegisterPlugin(std::make_unique<TFileStoragePlugin>(storage), true);
  TSLRef<TSLStorageObject> source = storage.GetObject(FileName(file));
  source->Read();
  TSLObject* object = source->GetData();
  std::cout << (object != nullptr ? storage.ObjectToText(object) : std::string()) << '\n';
  return 0;
}

// Through the program's file plugin, so OUT is written to a temporary name
// and renamed, and IN may be plain or enciphered either way.
int Convert(TStorageManager& storage, const std::string& in, const std::string& out, TStorageFormat format) {
  storage.RegisterPlugin(std::make_unique<TFileStoragePlugin>(storage), true);
  TSLRef<TSLStorageObject> source = storage.GetObject(FileName(in));
  source->Read();
  TSLRef<TSLStorageObject> target = storage.CreateObject(FileName(out));
  target->SetData(source->GetData());
  target->SetFormat(format);
  target->Write();
  return 0;
}

// A script file holds one block (or procedure); text given with -e is the
// contents of one.
int Run(TStorageManager& storage, const std::vector<std::string>& args) {
  storage.RegisterPlugin(std::make_unique<TFileStoragePlugin>(storage), true);
  storage.RegisterPlugin(std::make_unique<TArchiveStoragePlugin>(storage), true);
  TSLHeadlessRun run(storage);
  run.SetLogSink([](const std::string& text) { platform::WriteStderrLine("***INFO: " + text); });
  TSLRunOutcome outcome;
  if (args[1] == "-e") {
    outcome = run.RunText(args[2]);
  } else {
    const std::string& file = args[1];
    TSLRef<TSLObject> script(storage.DecodeStored(ReadFile(file), storage.IDs().GetID(file), true));
    auto* block = dynamic_cast<TSLBlock*>(script.get());
    if (block == nullptr) throw std::runtime_error("sltool: " + file + " holds no script block");
    outcome = run.Run(block, file, true);
  }
  for (const std::string& value : outcome.stack) std::cout << value << '\n';
  std::cout.flush();
  if (!outcome.ok) {
    std::cerr << outcome.error << '\n';
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const bool runUsage = !args.empty() && args[0] == "run" &&
                        (args.size() < 2 || (args[1] == "-e" ? args.size() != 3 : args.size() != 2));
  const bool convert = !args.empty() && (args[0] == "encipher" || args[0] == "decipher");
  if (args.size() < 2 ||
      (args[0] != "pack" && args[0] != "list" && args[0] != "decode" && args[0] != "run" && !convert) ||
      (args[0] == "pack" && args.size() < 3) || (convert && args.size() != 3) || runUsage) {
    std::cerr << "usage: sltool pack ARCHIVE ENTRY=FILE... | sltool list ARCHIVE | sltool decode FILE | "
                 "sltool encipher IN OUT | sltool decipher IN OUT | sltool run FILE | sltool run -e TEXT\n";
    return 2;
  }
  int status = 1;
  {
    TRefObjManager objects;
    slruntime::SetRefObjManager(&objects);
    try {
      TStorageManager storage(platform::CurrentDir() + "/");
      if (args[0] == "pack") status = Pack(storage, args[1], std::vector<std::string>(args.begin() + 2, args.end()));
      if (args[0] == "list") status = List(storage, args[1]);
      if (args[0] == "decode") status = Decode(storage, args[1]);
      if (args[0] == "run") status = Run(storage, args);
      if (args[0] == "encipher") status = Convert(storage, args[1], args[2], sfEASCII);
      if (args[0] == "decipher") status = Convert(storage, args[1], args[2], sfASCII);
    } catch (const std::exception& e) {
      std::cerr << e.what() << '\n';
      status = 1;
    }
    objects.DrainPool();
    slruntime::SetRefObjManager(nullptr);
  }
  return status;
}
