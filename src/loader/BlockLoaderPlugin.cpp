/*
 * Gathers PutData's pieces into blocks for the subclass's BeginBlock, AddBytes and Flush.
 * BlockDone refills from the piece still pending, so one piece can span several transfers.
 */
#include "loader/BlockLoaderPlugin.h"

#include <algorithm>
#include <exception>

#include "talk/TalkService.h"

TBlockLoaderPlugin::TBlockLoaderPlugin(TBasicTalkService& talk)
    : talk_(talk), wordSize_(talk.Description().WordSize), addressStep_(talk.Description().AddressStep) {
  // A zero word size would divide by zero in Fill, so it counts as one byte per word.
  if (wordSize_ == 0) wordSize_ = 1;
}

void TBlockLoaderPlugin::Open(TCallback callback) {
  TLoaderPlugin::Open(std::move(callback));
  busy_ = false;
  last_ = false;
  buffered_ = 0;
  remaining_ = 0;
  pointer_ = nullptr;
}

void TBlockLoaderPlugin::StartFlush() {
  // Busy only once the transfer is under way: a refused block (an odd
  // length on a word-addressed drive) leaves the plugin closable.
  Flush();
  busy_ = true;
  buffered_ = 0;
}

void TBlockLoaderPlugin::PutData(uint32_t address, void* data, bool last, uint32_t length) {
  if (busy_ || !open_) Fail("PutData", "plugin state error");
  // A piece that does not continue the gathered bytes sends them first. The plugin is then busy,
  // so the new piece waits in pointer_ and remaining_ until BlockDone fills from it.
  if (address != address_ && buffered_ > 0) StartFlush();
  address_ = address;
  pointer_ = static_cast<uint8_t*>(data);
  remaining_ = data == nullptr ? 0 : length;
  last_ = last;
  if (!busy_) {
    Fill();
    if (BlockReady()) StartFlush();
  }
  Notify();
}

void TBlockLoaderPlugin::Fill() {
  const uint32_t n = std::min(remaining_, kBlockSize - buffered_);
  if (n < 1) return;
  if (buffered_ == 0) BeginBlock(address_);
  AddBytes(pointer_, n);
  buffered_ += n;
  pointer_ += n;
  remaining_ -= n;
  // The address advances in drive addresses: with a word size of 2 and an address step of 1, 512
  // bytes move it by 256.
  address_ += n / wordSize_ * addressStep_;
}

void TBlockLoaderPlugin::BlockDone(uint8_t result) {
  // This is cleared first so that the Close calls below pass Close's busy check.
  busy_ = false;
  if (result != 0) {
    SetError(std::string(IsReader() ? "reading" : "writing") + " the block failed with result code " +
             std::to_string(result));
    Close(true);
    return;
  }
  try {
    Fill();
    if (BlockReady()) {
      StartFlush();
      return;
    }
  } catch (const std::exception& e) {
    // This runs in the transfer's completion, where nobody would catch it.
    SetError(e.what());
    buffered_ = 0;
    Close(true);
    return;
  }
  // When nothing is left after the last piece, the plugin closes; otherwise the service is woken
  // for more data.
  if (last_ && buffered_ == 0)
    Close(true);
  else
    Notify();
}

void TBlockLoaderPlugin::Close(bool abort) {
  if (busy_) Fail("Close", "plugin state error");
  open_ = false;
  remaining_ = 0;
  pointer_ = nullptr;
  if (buffered_ > 0 && !abort) {
    try {
      StartFlush();
    } catch (...) {
      buffered_ = 0;
      throw;
    }
  }
  buffered_ = 0;
  Notify();
}
