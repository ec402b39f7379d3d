#pragma once
// "TalkCommand": one drive command per PutData, described by the command
// record the client hands over as its data; the record gets the command's
// result byte and, for the reads, the word or the text.
#include <cstdint>
#include <string>

#include "loader/LoaderPlugin.h"
#include "talk/TalkClient.h"

class TBasicTalkService;

struct TTalkCommandRecord {
  enum TType : uint8_t {
    ctStopProgram = 0,
    ctStartProgram = 1,
    ctEraseFlash = 2,
    ctReadWord = 3,
    ctWriteWord = 4,
    ctWriteFlashWord = 5,
    ctReadString = 6,
    ctWriteString = 7,
  };
  uint8_t Type = ctStopProgram;
  uint32_t Address = 0;
  uint16_t Value = 0;
  std::string Text;
  uint32_t Length = 0;
  uint8_t Error = 0;
};

class TTalkCommandPlugin final : public TLoaderPlugin {
 public:
  explicit TTalkCommandPlugin(TBasicTalkService& talk);
  const char* ClassName() const override { return "TTalkCommandPlugin"; }
  void Close(bool abort) override;
  // data is a TTalkCommandRecord, kept by the client until the callback.
  void PutData(uint32_t address, void* data, bool last, uint32_t length) override;

 private:
  void Completed();

  TBasicTalkService& talk_;
  TPooledActor actor_;
  TTalkCommandRecord* record_ = nullptr;
};
