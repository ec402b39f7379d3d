#pragma once
// The messages service ("MessagesService"): reads the drive's ring of event
// messages on request and keeps them decoded for the messages view. Three
// small queries (talk command 4) tell where the ring is and how full; the
// reader script "MsgReader.sct" reads the records; a last query tells how
// far the drive wrote meanwhile, so that records overwritten during the
// read are left out. Every read ends, however it ends, with the provider's
// update, so the views refresh and nothing waits.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devices/DeviceService.h"
#include "devices/ServiceProvider.h"
#include "messages/MessageDecoder.h"
#include "messages/MessageSource.h"
#include "runtime/MxTask.h"
#include "runtime/MxTaskControl.h"
#include "script/SLRef.h"

class TCustomPattern;
class TModelItem;
class TModuleService;
class TPooledActor;
class TScriptTaskInterface;
class TSLDictionary;

class TMessagesService : public TDeviceService {
 public:
  static constexpr const char* kServiceName = "MessagesService";
  static constexpr const char* kReaderScript = "archive://Archives\\Messages\\MsgReader.sct";
  static constexpr uint8_t kCommand = 4;
  static constexpr int32_t kImageIndex = 58;

  TMessagesService(TDevice& device, TSLDictionary* config);
  ~TMessagesService() override;

  const char* ClassName() const override { return "TMessagesService"; }
  void Startup(bool& wait) override;
  void ShutDown(bool& wait) override;
  void Kill() override;

  // Starts a read unless one runs.
  void ReadMessages();
  // Forgets the kept messages unless a read runs.
  void ClearMessages();

  int SourceCount() const { return static_cast<int>(sources_.size()); }
  // Raise "TMessagesService.SourceAtIndex: Index out of bound." and
  // "TMessagesService.MsgAtIndex: Index out of bound.".
  const TMessageSource& SourceAt(int index) const;
  int MessageCount() const { return static_cast<int>(messages_.Count()); }
  const TMessage& MessageAt(int index) const;

  uint8_t ReadState() const { return readState_; }
  TServiceProvider& Provider() const { return *provider_; }
  TModelItem* ModelItem() const { return item_; }
  // Where the last read found the ring.
  const TRingPointers& Ring() const { return ring_; }

 private:
  void Step(TMxTask& task);
  void SendQuery(uint8_t payload);
  void QueryDone();
  void TakeReply(const std::string& bytes);
  void StartReader();
  void ReaderEnded(TScriptTaskInterface& task);
  void EndRead();
  // A read that cannot go on: said in the debug log, then ended.
  void AbandonRead(const std::string& why);
  void RemoveItem();

  TModuleService* modules_ = nullptr;
  std::vector<TMessageSource> sources_;
  TMessageList messages_;
  std::unique_ptr<TCustomPattern> pattern_;
  std::unique_ptr<TPooledActor> actor_;
  std::unique_ptr<TServiceProvider> provider_;
  TMxSignal signal_;
  TMxTaskPtr task_;
  uint8_t readState_ = 0;
  bool queryOut_ = false;
  uint8_t infoByte_ = 0;
  int64_t bufferStartAddr_ = 0;
  TRingPointers ring_;
  uint64_t epoch_ = 0;
  TScriptTaskInterface* reader_ = nullptr;
  TSLRef<TSLDictionary> readerResult_;
  TModelItem* item_ = nullptr;
};
