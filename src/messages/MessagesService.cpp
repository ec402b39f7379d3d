/*
 * Runs a read of the drive's message ring as a state machine in readState_: 0 idle, 1 to 3 send
 * query 3-byte stages whose payload is the state, 4 runs the reader script, 5 repeats query 3 to
 * learn how far the drive wrote meanwhile. Step runs on the scheduler task whenever signal_ is set
 * and starts at most one request. QueryDone and ReaderEnded take the results, move readState_ on
 * and set signal_ again. EndRead resets everything and, when a read ran, closes the provider
 * update that ReadMessages opened.
 */
#include "messages/MessagesService.h"

#include <exception>

#include "app/log/DebugLog.h"
#include "app/model/ModelItem.h"
#include "app/model/ModelManager.h"
#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/modules/DictEntries.h"
#include "devices/modules/ModuleService.h"
#include "messages/MessagesManager.h"
#include "app/registry/ProgramRegistry.h"
#include "runtime/Exception.h"
#include "script/SLContextImpl.h"
#include "script/SLDictionary.h"
#include "script/Scalars.h"
#include "script/ScriptTaskInterface.h"
#include "script/StorageManager.h"
#include "script/StorageObject.h"
#include "talk/TalkActor.h"
#include "talk/TalkClient.h"
#include "talk/TalkPatterns.h"
#include "talk/TalkService.h"

TMessagesService::TMessagesService(TDevice& device, TSLDictionary* config)
    : TDeviceService(device, config),
      provider_(std::make_unique<TServiceProvider>(device.Manager().Scheduler(), this)) {}

TMessagesService::~TMessagesService() {
  task_.reset();
  if (reader_ != nullptr) {
    // Cleared first so a reader that still runs cannot call ReaderEnded on this service once it is
    // gone.
    reader_->OnFinish = nullptr;
    if (reader_->IsRunning()) {
      // A running task ends at its next step and frees itself then.
      reader_->SetAutoFree(true);
      reader_->Abort();
    } else {
      // A reader that is not running is owned here, so it is deleted now.
      delete reader_;
    }
    reader_ = nullptr;
  }
  RemoveItem();
  actor_.reset();
}

// --- Start and stop.

void TMessagesService::Startup(bool&) {
  // First call from stopped: check the required services and keep the module service, then go on
  // into the starting stage in the same call.
  if (State() == ssStopped) {
    if (!Device().HasService(TModuleService::kServiceName)) {
      DebugError("couldn't start messages service: module service not found");
      SetState(ssError);
      return;
    }
    if (!Device().HasService("UnitService")) {
      DebugError("couldn't start messages service: unit service not found");
      SetState(ssError);
      return;
    }
    modules_ = dynamic_cast<TModuleService*>(&Device().GetService(TModuleService::kServiceName));
    SetState(ssStarting);
  }
  // A call that finds the service still starting resumes here, so the following steps are retried
  // until they get through.
  if (State() != ssStarting) return;
  auto* talk = Device().FindService<TBasicTalkService>("TalkService");
  if (talk == nullptr || modules_ == nullptr) {
    DebugError("couldn't start messages service: talk or module service not found");
    SetState(ssError);
    return;
  }
  // The pattern is made once and kept across retried calls.
  if (!pattern_) pattern_ = std::make_unique<TCustomPattern>(*talk, kCommand);
  // Returns still in ssStarting until the module service has started.
  if (modules_->State() != ssStarted) return;
  try {
    // The actor reports every finished query to QueryDone.
    if (!actor_) actor_ = std::make_unique<TPooledActor>(&talk->Client(), "TMessagesService", [this] { QueryDone(); });
  } catch (const std::exception& e) {
    DebugError(std::string("couldn't start messages service: ") + e.what());
    SetState(ssError);
    return;
  }
  // Sources are gathered afresh from each module's MessageSources array; entries that are not
  // dictionaries are skipped.
  sources_.clear();
  for (int m = 0; m < modules_->ModuleCount(); ++m) {
    const TSLDictionary* data = modules_->ModuleAt(m).Data.get();
    if (const auto* array = devconfig::Entry<TSLArray>(data, "MessageSources"))
      for (TSLObject* object : array->Entries())
        if (const auto* entry = dynamic_cast<const TSLDictionary*>(object)) sources_.emplace_back(*entry);
  }
  readState_ = 0;
  queryOut_ = false;
  task_ = MakeTask(Device().Manager().Scheduler());
  task_->OnExecute = [this](TMxTask& task) { Step(task); };
  task_->Start();
  // The item carries this service as its data, which is what the view factory's MakeModel looks
  // for.
  item_ = &AddServiceItem("Messages", TModelData(this), kImageIndex);
  // No manager or no view factory leaves the item without a view.
  if (const TMessagesManager* manager = ProgramMessagesManager(); manager != nullptr && manager->ViewFactory != nullptr)
    item_->SetViewFactory(manager->ViewFactory);
  SetState(ssStarted);
}

void TMessagesService::ShutDown(bool&) {
  // The item exists only once started, so only then is it removed.
  if (State() == ssStarted) RemoveItem();
  Kill();
}

void TMessagesService::Kill() {
  // An unfinished read is ended first, so its provider update is closed and clients refresh.
  if (readState_ != 0) EndRead();
  if (reader_ != nullptr && reader_->IsRunning()) reader_->Abort();
  task_.reset();
  SetState(ssStopped);
}

void TMessagesService::RemoveItem() {
  if (item_ == nullptr) return;
  // The release happens inside an update of the item's model manager.
  TModelUpdate update(item_->Manager());
  item_->Release();
  item_ = nullptr;
}

// --- Requests.

void TMessagesService::ReadMessages() {
  // Ignored while a read runs or before start; otherwise opens the provider update that EndRead
  // closes and wakes Step to send the first query.
  if (readState_ != 0 || State() != ssStarted) return;
  provider_->BeginUpdate();
  readState_ = 1;
  signal_.SetState(true);
}

void TMessagesService::ClearMessages() {
  // The kept messages stay while a read runs; otherwise the bracketing update makes clients refill
  // with an empty list.
  if (readState_ != 0) return;
  provider_->BeginUpdate();
  messages_.Clear();
  provider_->EndOfUpdate();
}

const TMessageSource& TMessagesService::SourceAt(int index) const {
  if (index < 0 || index >= SourceCount()) throw Exception(std::string(ClassName()) + ".SourceAtIndex: Index out of bound.");
  return sources_[static_cast<size_t>(index)];
}

const TMessage& TMessagesService::MessageAt(int index) const {
  if (index < 0) throw Exception(std::string(ClassName()) + ".MsgAtIndex: Index out of bound.");
  // The upper bound is checked by messages_.At, which is given the class name for its error text.
  return messages_.At(static_cast<size_t>(index), ClassName());
}

// --- The read.

void TMessagesService::EndRead() {
  // Taken before the reset so that EndOfUpdate is called only to match the BeginUpdate of a
  // running read.
  const bool reading = readState_ != 0;
  readState_ = 0;
  queryOut_ = false;
  readerResult_.reset();
  // Wakes the task; with readState_ at 0 Step sends nothing and waits again.
  signal_.SetState(true);
  if (reading) provider_->EndOfUpdate();
}

void TMessagesService::Step(TMxTask& task) {
  // Cleared before anything is sent, so a set made by a completion during this step wakes the next
  // wait.
  signal_.SetState(false);
  const bool readerRunning = reader_ != nullptr && reader_->IsRunning();
  // One request at a time: nothing is started while a query is out or the reader script runs.
  if (!queryOut_ && !readerRunning) {
    try {
      switch (readState_) {
        case 1:
        case 2:
        case 3:
          SendQuery(readState_);
          break;
        case 4:
          StartReader();
          break;
        case 5:
          // State 5 asks query 3 again; TakeReply then reads only the pointer the drive has
          // reached after the script's read.
          SendQuery(3);
          break;
        default:
          break;
      }
    } catch (const std::exception& e) {
      // A failure to send ends the read and its provider update.
      AbandonRead(e.what());
    }
  }
  task.WaitFor(signal_, kMxInfinite);
}

void TMessagesService::SendQuery(uint8_t payload) {
  TTalkActor& actor = **actor_;
  actor.Clear();
  // The payload goes out as a single byte.
  pattern_->Put(actor, std::string(1, static_cast<char>(payload)));
  // Set before Execute so that QueryDone, which ignores calls while no query is out, accepts a
  // reply however soon it comes.
  queryOut_ = true;
  try {
    actor.Execute();
  } catch (...) {
    // Restores the flag before the error reaches Step, which then ends the read.
    queryOut_ = false;
    throw;
  }
}

void TMessagesService::QueryDone() {
  // Completions with no query out are ignored.
  if (!queryOut_) return;
  queryOut_ = false;
  try {
    TTalkActor& actor = **actor_;
    actor.Reset();
    const uint8_t result = actor.GetError();
    // A nonzero actor error ends the read through the catch below.
    if (result != 0) throw Exception("Actor Result = " + std::to_string(result));
    TakeReply(pattern_->Get(actor));
  } catch (const std::exception& e) {
    AbandonRead(e.what());
  }
}

void TMessagesService::TakeReply(const std::string& bytes) {
  size_t at = 0;
  // Takes n bytes little-endian from the reply: bytes 0x34 then 0x12 give 0x1234; reading past the
  // end raises, which ends the read.
  auto next = [&](size_t n) {
    if (at + n > bytes.size()) throw Exception("TMessagesService: reply of " + std::to_string(bytes.size()) + " bytes too short");
    int64_t value = 0;
    for (size_t i = 0; i < n; ++i) value |= int64_t{static_cast<uint8_t>(bytes[at + i])} << (8 * i);
    at += n;
    return value;
  };
  switch (readState_) {
    case 1:
      // State 1: info byte, then record size; the ring is cleared here so each read starts from
      // fresh pointers.
      infoByte_ = static_cast<uint8_t>(next(1));
      ring_ = TRingPointers{};
      ring_.MsgSize = next(1);
      // Zero is rejected because the record size divides the buffer size in state 3.
      if (ring_.MsgSize == 0) throw Exception("TMessagesService: the drive's message size is 0");
      readState_ = 2;
      break;
    case 2:
      // State 2: a 3-byte start address and a 2-byte buffer size, which must hold at least one
      // record.
      bufferStartAddr_ = next(3);
      ring_.BufferSize = next(2);
      if (ring_.BufferSize < ring_.MsgSize) throw Exception("TMessagesService: the ring holds no record");
      readState_ = 3;
      break;
    case 3:
      // State 3: read pointer, record count and epoch; with BufferSize 1000 and MsgSize 16 at most
      // 62 records fit, so a count of 63 raises.
      ring_.PtrToNextMsg = next(2);
      ring_.NumberOfMsg = next(2);
      epoch_ = static_cast<uint64_t>(next(2));
      if (ring_.PtrToNextMsg >= ring_.BufferSize)
        throw Exception("TMessagesService: read pointer " + std::to_string(ring_.PtrToNextMsg) + " beyond the ring");
      if (ring_.NumberOfMsg > ring_.BufferSize / ring_.MsgSize)
        throw Exception("TMessagesService: more records than the ring holds");
      readState_ = 4;
      break;
    case 5: {
      // State 5: only records in the script's MsgArray are decoded into messages_; no array ends
      // the read with nothing new.
      ring_.PtrAfterRead = next(2);
      if (ring_.PtrAfterRead >= ring_.BufferSize)
        throw Exception("TMessagesService: read pointer " + std::to_string(ring_.PtrAfterRead) + " beyond the ring");
      if (const auto* array = devconfig::Entry<TSLArray>(readerResult_.get(), "MsgArray"))
        DecodeMessages(*array, ring_, sources_, epoch_, messages_);
      EndRead();
      return;
    }
    default:
      // A reply in any other state just ends the read.
      EndRead();
      return;
  }
  // Wakes Step for the next stage.
  signal_.SetState(true);
}

void TMessagesService::StartReader() {
  TStorageManager& storage = Device().Manager().Registry().Storage();
  // The script task is made once and reused by later reads.
  if (reader_ == nullptr) reader_ = storage.CreateScriptTask();
  TSLRef<TSLStorageObject> stored = storage.GetObject(kReaderScript, kStorageRead, false);
  auto* block = dynamic_cast<TSLBlock*>(stored->GetData());
  // Raising here reaches Step's catch, which ends the read.
  if (block == nullptr) throw Exception(std::string(ClassName()) + ".StartReader: the reader script holds no block");
  reader_->SetContext(storage.CreateContext(false).get());
  reader_->SetDebug(false);
  reader_->SetBlock(block);
  TSLRef<TSLDictionary> parameters(new TSLDictionary(false));
  // The ring found by queries 1 to 3 goes to the script as named integers, plus the device name.
  const std::pair<const char*, int64_t> entries[] = {{"BufferStartAddr", bufferStartAddr_},
                                                     {"BufferSize", ring_.BufferSize},
                                                     {"NumberOfMsg", ring_.NumberOfMsg},
                                                     {"MsgSize", ring_.MsgSize},
                                                     {"PtrToNextMsg", ring_.PtrToNextMsg}};
  for (const auto& [name, value] : entries) {
    TSLRef<TSLObject> number(new TSLLongint(false, value));
    parameters->SetObjWithName(name, number.get());
  }
  TSLRef<TSLObject> device(new TSLString(false, Device().Name()));
  parameters->SetObjWithName("DeviceName", device.get());
  reader_->PushParameter(parameters.get());
  reader_->OnFinish = [this](TScriptTaskInterface& task) { ReaderEnded(task); };
  reader_->Start();
}

void TMessagesService::AbandonRead(const std::string& why) {
  DebugWarning("messages service: read ended: " + why);
  EndRead();
}

void TMessagesService::ReaderEnded(TScriptTaskInterface& task) {
  // A failed script ends the read with its error message in the debug log.
  if (task.Failed) {
    AbandonRead(task.GetErrorMessage());
    return;
  }
  // Results arriving outside state 4 are dropped.
  if (readState_ != 4) return;
  try {
    TSLRef<TSLObject> result(task.PopResult());
    auto* dictionary = dynamic_cast<TSLDictionary*>(result.get());
    if (dictionary == nullptr) throw Exception("the reader script left no result dictionary");
    // Kept for state 5, where its MsgArray is decoded.
    readerResult_ = TSLRef<TSLDictionary>(dictionary);
  } catch (const std::exception& e) {
    AbandonRead(e.what());
    return;
  }
  readState_ = 5;
  signal_.SetState(true);
}
