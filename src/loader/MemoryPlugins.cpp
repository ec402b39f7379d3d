#include "loader/MemoryPlugins.h"

#include <cstring>
#include <string>
#include <string_view>

#include "talk/TalkService.h"

TMemoryWriterPlugin::TMemoryWriterPlugin(TBasicTalkService& talk, TMode mode)
    : TBlockLoaderPlugin(talk), writer_(&talk.Client()), mode_(mode) {
  writer_.OnDone = [this](TBlockWriter& writer) { BlockDone(writer.Error); };
}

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

void TMemoryReaderPlugin::Flush() {
  reader_.Put(talk_.Patterns, blockAddress_, blockLength_);
  reader_.Execute();
}

void TMemoryReaderPlugin::Read(TBlockReader& reader) {
  if (reader.Error == 0) {
    reader.Reset();
    for (const TDestination& d : destinations_) {
      const std::string bytes = reader.ReadData(d.length);
      std::memcpy(d.pointer, bytes.data(), d.length);
    }
  }
  destinations_.clear();
  BlockDone(reader.Error);
}
