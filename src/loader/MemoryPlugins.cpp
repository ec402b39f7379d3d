/*
 * Two block plugins built on the block loader base. The writer sends each gathered block to the
 * drive through one block writer, flagged as a flash write in wmFlash mode. The reader records
 * where each piece of a block belongs, reads the whole block in one request on Flush, and copies
 * the answer out to the pieces in order. Both report the end of a block through BlockDone with the
 * transfer's error.
 */
#include "loader/MemoryPlugins.h"

#include <cstring>
#include <string>
#include <string_view>

#include "talk/TalkService.h"

TMemoryWriterPlugin::TMemoryWriterPlugin(TBasicTalkService& talk, TMode mode)
    : TBlockLoaderPlugin(talk), writer_(&talk.Client()), mode_(mode) {
  // Each finished write reports its error to the base class.
  writer_.OnDone = [this](TBlockWriter& writer) { BlockDone(writer.Error); };
}

// Starts a new block at the address; the last argument asks for a flash write.
void TMemoryWriterPlugin::BeginBlock(uint32_t address) { writer_.Put(talk_.Patterns, address, mode_ == wmFlash); }

void TMemoryWriterPlugin::AddBytes(uint8_t* pointer, uint32_t n) {
  writer_.PutData(std::string_view(reinterpret_cast<const char*>(pointer), n));
}

void TMemoryWriterPlugin::Flush() { writer_.Execute(); }

TMemoryReaderPlugin::TMemoryReaderPlugin(TBasicTalkService& talk) : TBlockLoaderPlugin(talk), reader_(&talk.Client()) {
  reader_.OnDone = [this](TBlockReader& reader) { Read(reader); };
}

void TMemoryReaderPlugin::BeginBlock(uint32_t address) {
  blockAddress_ = address;
  blockLength_ = 0;
  destinations_.clear();
}

void TMemoryReaderPlugin::AddBytes(uint8_t* pointer, uint32_t n) {
  destinations_.push_back({pointer, n});
  blockLength_ += n;
}

// One read covers the summed length of every piece added since BeginBlock.
void TMemoryReaderPlugin::Flush() {
  reader_.Put(talk_.Patterns, blockAddress_, blockLength_);
  reader_.Execute();
}

// For pieces of 16 and 8 bytes, one 24-byte read puts its first 16 bytes into the first buffer and
// the next 8 into the second. On a read error nothing is copied, and the error goes to BlockDone.
void TMemoryReaderPlugin::Read(TBlockReader& reader) {
  if (reader.Error == 0) {
    reader.Reset();
    uint32_t copied = 0;
    for (const TDestination& d : destinations_) {
      const std::string bytes = reader.ReadData(d.length);
      std::memcpy(d.pointer, bytes.data(), bytes.size());
      copied += static_cast<uint32_t>(bytes.size());
      // A short answer is no success: the client's buffer is not filled.
      if (bytes.size() != d.length) {
        destinations_.clear();
        busy_ = false;
        SetError("the drive answered " + std::to_string(copied) + " of " + std::to_string(blockLength_) +
                 " bytes of the block");
        Close(true);
        return;
      }
    }
  }
  destinations_.clear();
  BlockDone(reader.Error);
}
