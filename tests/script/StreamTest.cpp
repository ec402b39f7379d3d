// Character streams: the string stream, buffered and enciphered files, the
// little-endian helpers and the lookahead stream; and object text read from
// files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ScriptTestKit.h"
#include "script/CharFile.h"
#include "script/LookaheadStream.h"
#include "script/SLArray.h"
#include "script/Scalars.h"
#include "script/StreamDecoder.h"
#include "script/StreamEncoder.h"
#include "script/StringStream.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own directory under the system temp directory, named by process id. The
// constructor creates it and the destructor removes it with every file in it.
class StreamTest : public ScriptTest {
 protected:
  StreamTest() {
    dir_ = fs::temp_directory_path() / ("script_stream_test_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  ~StreamTest() override { fs::remove_all(dir_); }

  std::string PathOf(const char* name) const { return (dir_ / name).string(); }
  void WriteFile(const char* name, const std::string& bytes) const {
    // The temporary ofstream is destroyed at the end of the statement, which flushes and closes
    // the file before the test opens it.
    std::ofstream(PathOf(name), std::ios::binary) << bytes;
  }
  std::string ReadFile(const char* name) const {
    std::ifstream in(PathOf(name), std::ios::binary);
    // Reads the whole file as raw bytes; the empty braces form the end-of-stream iterator.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  template <class T = TSLCharFile>
  TSLRef<T> FileFor(const char* name) {
    // The stream is only named here, not opened; each test opens or rewrites it in the mode it
    // needs.
    auto file = MakeSLRef<T>();
    file->SetFileName(PathOf(name));
    return file;
  }

 private:
  fs::path dir_;
};

// A fresh string stream is in write mode, so reading fails until SetText switches it to reading
// that text from position 0. ReadChars returns fewer characters than asked when the text runs out
// ("yz" for 5). Seek rejects 4 on the three-character text, and it rejects -1.
TEST_F(StreamTest, StringStreamModesAndErrors) {
  auto stream = MakeSLRef<TSLStringStream>();
  EXPECT_EQ(RaisedText([&] { stream->ReadChar(); }), "TSLStringStream.Read: stream not in read mode");
  stream->WriteText("ab");
  EXPECT_EQ(stream->GetText(), "ab");
  stream->SetText("xyz");
  EXPECT_EQ(stream->ReadChar(), 'x');
  EXPECT_EQ(stream->GetPosition(), 1);
  EXPECT_EQ(RaisedText([&] { stream->WriteChar('q'); }), "TSLStringStream.Read: stream not in write mode");
  EXPECT_EQ(stream->ReadChars(5), "yz");
  EXPECT_TRUE(stream->IsEOF());
  EXPECT_EQ(RaisedText([&] { stream->ReadChar(); }), "TSLStringStream.Read: end of stream reached");
  EXPECT_EQ(RaisedText([&] { stream->Seek(4); }), "TSLStringStream.Seek: position not in stream range");
  EXPECT_EQ(RaisedText([&] { stream->Seek(-1); }), "TSLStringStream.Seek: position not in stream range");

  // Read and write: reads and overwrites interleave at one position.
  stream->Open(TSLCharStream::kReadWrite);
  // In read-write mode, reads and writes share one position. Reading 'x', writing 'Y' over 'y',
  // reading 'z', then writing past the end appends, giving "xYz!?".
  EXPECT_EQ(stream->ReadChar(), 'x');
  stream->WriteChar('Y');
  EXPECT_EQ(stream->ReadChar(), 'z');
  stream->WriteText("!?");
  EXPECT_EQ(stream->GetText(), "xYz!?");
  stream->Seek(1);
  // ReadUntil returns the text before the delimiter and consumes the delimiter itself, since the
  // next read yields '?' rather than '!'.
  EXPECT_EQ(stream->ReadUntil("!"), "Yz");
  EXPECT_EQ(stream->ReadChar(), '?');
  stream->Close();
  // Closing the string stream discards its text.
  EXPECT_EQ(stream->GetText(), "");
}

TEST_F(StreamTest, LittleEndianHelpers) {
  auto stream = MakeSLRef<TSLStringStream>();
  // WriteWord emits two bytes and WriteInt64 eight, each low byte first, ten bytes in all. SetText
  // with that text then switches the stream to reading it from the start.
  stream->WriteWord(0x1234);
  stream->WriteInt64(-2);
  EXPECT_EQ(stream->GetText(), std::string("\x34\x12\xfe\xff\xff\xff\xff\xff\xff\xff", 10));
  stream->SetText(stream->GetText());
  EXPECT_EQ(stream->ReadWord(), 0x1234);
  EXPECT_EQ(stream->ReadInt64(), -2);
}

TEST_F(StreamTest, FileReadsThroughItsBufferAndSeeks) {
  std::string content;
  // Each byte is derived from its index, so a byte read from the wrong offset shows as a mismatch.
  for (int i = 0; i < 3000; ++i) content.push_back(static_cast<char>(i * 7));
  WriteFile("data.bin", content);
  auto file = FileFor("data.bin");
  file->Open(TSLCharStream::kRead);
  EXPECT_EQ(file->GetSize(), 3000);
  std::string read;
  while (!file->IsEOF()) read.push_back(static_cast<char>(file->ReadChar()));
  EXPECT_EQ(read, content);
  EXPECT_EQ(file->GetPosition(), 3000);
  EXPECT_EQ(RaisedText([&] { file->ReadChar(); }), "Try to read past the end of the file");

  const struct {
    int64_t position;
    const char* error;
  } seeks[] = {{10, nullptr}, {2990, nullptr}, {1024, nullptr}, {1023, nullptr}, {3000, nullptr},
               {3001, "Try to seek past the end of the file"},
               {-1, "Try to seek to a position less than zero"}};
  // Seeking exactly to the end (3000) is allowed and sets EOF. Beyond the end or below zero
  // raises. After each accepted seek, the byte at that position is read to check that reading
  // resumes there.
  for (const auto& seek : seeks) {
    // RaisedText yields "" when nothing was raised, which is what the accepted rows expect.
    const std::string error = RaisedText([&] { file->Seek(seek.position); });
    if (seek.error) {
      EXPECT_EQ(error, seek.error);
      continue;
    }
    EXPECT_EQ(error, "");
    EXPECT_EQ(file->GetPosition(), seek.position);
    EXPECT_EQ(file->IsEOF(), seek.position == 3000);
    if (seek.position < 3000) {
      EXPECT_EQ(file->ReadChar(), static_cast<uint8_t>(content[seek.position]));
    }
  }
  file->Close();
  EXPECT_EQ(RaisedText([&] { file->ReadChar(); }), "File not opened");
}

TEST_F(StreamTest, FileWritesReachTheDiskAndReadBack) {
  auto file = FileFor("out.txt");
  file->Rewrite();
  file->WriteText("hello world");
  // Seeking into the written text and writing overwrites one byte, turning "world" into "World",
  // and leaves the position just after it.
  file->Seek(6);
  file->WriteText("W");
  EXPECT_EQ(file->GetPosition(), 7);
  EXPECT_EQ(file->ReadChar(), 'o') << "a read after a write sees the file as written";
  file->Close();
  EXPECT_EQ(ReadFile("out.txt"), "hello World");

  // Read-write open keeps the existing content. The write after reading 'h' replaces the second
  // byte, and seeking to 11, the old end, lets the next write append.
  file->Open(TSLCharStream::kReadWrite);
  EXPECT_EQ(file->ReadChar(), 'h');
  file->WriteChar('E');
  file->Seek(11);
  file->WriteText("!");
  file->Close();
  EXPECT_EQ(ReadFile("out.txt"), "hEllo World!");

  auto missing = FileFor("missing.txt");
  // A failed open puts the full path in its message, while a failed create in a missing directory
  // uses a shorter message without it.
  EXPECT_EQ(RaisedText([&] { missing->Open(TSLCharStream::kRead); }),
            "TSLCharFile error: File '" + PathOf("missing.txt") + "' couldn't be opened");
  auto nowhere = MakeSLRef<TSLCharFile>();
  nowhere->SetFileName(PathOf("no/such/dir/x.txt"));
  EXPECT_EQ(RaisedText([&] { nowhere->Rewrite(); }), "File couldn't be created");
}

// SLFileNamePart takes a part index: 0 gives the whole name, 1 the file name, 2 the directory with
// its trailing separator, and 3 the extension with its dot. Any other index gives "". Both '/' and
// '\' separate directories, and a dot inside a directory name is not taken as an extension.
TEST_F(StreamTest, FileNameParts) {
  const struct {
    const char* name;
    const char* file;
    const char* directory;
    const char* extension;
  } cases[] = {
      {"/a/b/Load.sct", "Load.sct", "/a/b/", ".sct"},
      {"archive://Archives\\Config\\Orvatek.ini", "Orvatek.ini", "archive://Archives\\Config\\", ".ini"},
      {"plain", "plain", "", ""},
      {"dir.d/noext", "noext", "dir.d/", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SLFileNamePart(c.name, 0), c.name);
    EXPECT_EQ(SLFileNamePart(c.name, 1), c.file);
    EXPECT_EQ(SLFileNamePart(c.name, 2), c.directory);
    EXPECT_EQ(SLFileNamePart(c.name, 3), c.extension);
    EXPECT_EQ(SLFileNamePart(c.name, 4), "");
  }
}

// The bytes of "[A 1 ] " enciphered after a header whose random bytes were
// zeros, computed independently of this implementation.
const std::string kEnciphered("\x25\x53\x4C\x45\x23\x8F\x4A\x75\x24\xBD\x3E\xBB\xC0\x26\x20", 15);

TEST_F(StreamTest, EncipheredFilesAreRecognisedAndRead) {
  WriteFile("known.stx", kEnciphered);
  auto file = FileFor<TSLCryptFile>("known.stx");
  file->Open(TSLCharStream::kRead);
  // DetectFormat answers 2 for an enciphered header and leaves the position at 0. ReadCryptHeader
  // must then run with the cipher on before the text is read, and the cipher is switched off
  // before Close.
  EXPECT_EQ(file->DetectFormat(), 2);
  EXPECT_EQ(file->GetPosition(), 0);
  file->SetCipher(true);
  file->ReadCryptHeader();
  std::string plain;
  while (!file->IsEOF()) plain.push_back(static_cast<char>(file->ReadChar()));
  file->SetCipher(false);
  file->Close();
  EXPECT_EQ(plain, "[A 1 ] ");

  // "%SL", the lower-case "%sle1234" and an empty file all report format 1; only "%SLE" reports 2.
  // Reading a crypt header from a format-1 file raises: past-end for fewer than four bytes,
  // otherwise a wrong header. The empty file is not tried.
  for (const auto& [bytes, format] : {std::pair{std::string("%SL"), 1}, {"%sle1234", 1}, {"", 1}, {"%SLE", 2}}) {
    WriteFile("probe", bytes);
    auto probe = FileFor<TSLCryptFile>("probe");
    probe->Open(TSLCharStream::kRead);
    EXPECT_EQ(probe->DetectFormat(), format) << bytes;
    if (format == 1 && !bytes.empty()) {
      EXPECT_EQ(RaisedText([&] { probe->ReadCryptHeader(); }),
                bytes.size() < 4 ? "Try to read past the end of the file" : "wrong crypt header in stream");
    }
  }
}

// Writing follows the same order as reading: rewrite, cipher on, header, object text, cipher off,
// close. Reading decodes through a lookahead stream, and the result must equal the original by
// IsEqual.
TEST_F(StreamTest, EncipheredObjectTextRoundTripsThroughAFile) {
  auto object = Decode("[D /Name 'Drive' /Values [A 1 2.5 #1 ] ]");
  auto encoder = MakeSLRef<TSLStreamEncoder>();
  auto out = FileFor<TSLCryptFile>("secret.stx");
  out->Rewrite();
  out->SetCipher(true);
  out->WriteCryptHeader();
  encoder->Encode(*out, object.get());
  out->SetCipher(false);
  out->Close();
  const std::string onDisk = ReadFile("secret.stx");
  EXPECT_EQ(onDisk.substr(0, 4), "%SLE");
  EXPECT_EQ(onDisk.find("Drive"), std::string::npos) << "the text is enciphered";

  auto in = FileFor<TSLCryptFile>("secret.stx");
  in->Open(TSLCharStream::kRead);
  ASSERT_EQ(in->DetectFormat(), 2);
  in->SetCipher(true);
  in->ReadCryptHeader();
  auto lookahead = MakeSLRef<TSLLookaheadStream>(in.get());
  TSLRef<TSLObject> back(Text().Decoder().DecodeChecked(*lookahead, false));
  in->SetCipher(false);
  in->Close();
  EXPECT_TRUE(back->IsEqual(object.get()));
}

TEST_F(StreamTest, ObjectTextFromFilesWithAnyLineEnds) {
  // A comment line comes first, then ten numbers per line, so the decoder must skip the comment
  // and treat line ends as separators.
  std::string big = "% numbers\n[A\n";
  for (int i = 0; i < 2000; ++i) big += std::to_string(i) + (i % 10 == 9 ? "\n" : " ");
  WriteFile("lf.stx", big + "]\n");
  WriteFile("bad.stx", big + "\n#7 ]\n");
  auto decode = [&](const char* name) {
    auto file = FileFor(name);
    file->Open(TSLCharStream::kRead);
    // The storage id and name feed the position in decode errors; the message shows only the file
    // part of the name.
    file->SetStorageID(1);
    file->SetStorageName(PathOf(name));
    auto lookahead = MakeSLRef<TSLLookaheadStream>(file.get());
    TSLRef<TSLObject> result(Text().Decoder().DecodeChecked(*lookahead, false));
    file->Close();
    return result;
  };
  auto numbers = decode("lf.stx");
  ASSERT_EQ(static_cast<TSLArray*>(numbers.get())->GetCount(), 2000);
  EXPECT_EQ(static_cast<TSLArray*>(numbers.get())->GetIntegerAtIndex(1999), 1999);
  EXPECT_EQ(RaisedText([&] { decode("bad.stx"); }), "[bad.stx, 204] Syntax error: invalid boolean '#7'");
}

// One unread is allowed right after a read; a second in a row, or one before any read, raises. The
// line count follows both: reading '\r' made it 2, and unreading returns it to 1 at position 1. CR
// LF counts as one line end. AtEnd turns true only after 'b', and a further read surfaces the
// underlying string stream's error.
TEST_F(StreamTest, LookaheadPushesBackOneByteAndCountsLines) {
  auto text = MakeSLRef<TSLStringStream>();
  text->SetText("a\r\nb");
  auto stream = MakeSLRef<TSLLookaheadStream>(text.get());
  EXPECT_EQ(RaisedText([&] { stream->UnreadChar(); }),
            "TSLLookaheadStream.UnreadChar: Only one character can be unread!");
  EXPECT_EQ(stream->ReadChar(), 'a');
  EXPECT_EQ(stream->ReadChar(), '\r');
  EXPECT_EQ(stream->GetLine(), 2);
  stream->UnreadChar();
  EXPECT_EQ(stream->GetLine(), 1);
  EXPECT_EQ(stream->GetPosition(), 1);
  EXPECT_EQ(RaisedText([&] { stream->UnreadChar(); }),
            "TSLLookaheadStream.UnreadChar: Only one character can be unread!");
  EXPECT_EQ(stream->ReadChar(), '\r');
  EXPECT_EQ(stream->ReadChar(), '\n');
  EXPECT_EQ(stream->GetLine(), 2) << "CR LF is one line end";
  EXPECT_FALSE(stream->AtEnd());
  EXPECT_EQ(stream->ReadChar(), 'b');
  EXPECT_TRUE(stream->AtEnd());
  EXPECT_EQ(RaisedText([&] { stream->ReadChar(); }), "TSLStringStream.Read: end of stream reached");
}

}  // namespace
