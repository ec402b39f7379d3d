#include "runtime/MessageText.h"

#include <string>

#include "runtime/Exception.h"
#include "runtime/MxMessage.h"

namespace {
constexpr uint8_t kCommandSeparator = 13;    // carriage return
constexpr uint8_t kParameterSeparator = 9;  // tab
constexpr std::string_view kSeparators = "\t\r";
}  // namespace

// ---- TMessageWriter ----

TMxMessage* TMessageWriter::NewMessage() {
  message_ = pool_ != nullptr ? pool_->Get() : MxGetMessage();
  return message_;
}

TMxMessage& TMessageWriter::Target(const char* operation) const {
  if (message_ == nullptr) throw Exception(std::string("TMessageWriter.") + operation + ": no message");
  // The writer still points at the message it built after that was sent:
  // writing on would change a message in someone else's queue.
  if (message_->Location() != TMxMessageLocation::Owned)
    throw Exception(std::string("TMessageWriter.") + operation + ": Message was sent or released");
  return *message_;
}

void TMessageWriter::PutCommand(std::string_view text) {
  if (text.empty()) throw Exception("PutCommand: Empty Data");
  TMxMessage& message = Target("PutCommand");
  if (message.Length() != 0) message.Append(kCommandSeparator);
  message.Append(text);
}

void TMessageWriter::PutParameter(std::string_view text) {
  if (text.empty()) throw Exception("TMessageWriter.PutParameter: Empty Data");
  TMxMessage& message = Target("PutParameter");
  if (message.Length() == 0) throw Exception("TMessageWriter.PutParameter: need a PutCommand first");
  message.Append(kParameterSeparator);
  message.Append(text);
}

// ---- TMessageReader ----

void TMessageReader::SetMessage(TMxMessage* message) {
  message_ = message;
  cursor_.Init(message != nullptr ? &message->Body() : nullptr);
}

void TMessageReader::ReleaseMessage() {
  MxReleaseMessage(message_);
  cursor_.Init(nullptr);
}

std::string TMessageReader::ReadField() {
  std::string field;
  // A segment's worth at a time: fields are often longer than a few bytes.
  for (std::string_view run = cursor_.Run(); !run.empty(); run = cursor_.Run()) {
    const size_t end = run.find_first_of(kSeparators);
    field.append(run.substr(0, end));
    if (end != std::string_view::npos) {
      cursor_.Skip(static_cast<uint32_t>(end));
      break;
    }
    cursor_.Skip(static_cast<uint32_t>(run.size()));
  }
  return field;
}

std::string TMessageReader::GetCommand() {
  if (cursor_.EndOfBuffer()) return {};
  if (cursor_.Position() != 0) {
    // Skip what is left of the current command, its separator included.
    while (!cursor_.EndOfBuffer()) {
      const uint8_t byte = cursor_.GetByte();
      cursor_.Increment();
      if (byte == kCommandSeparator) break;
    }
  }
  if (cursor_.EndOfBuffer()) return {};
  return ReadField();
}

std::string TMessageReader::GetParameter() {
  if (cursor_.EndOfBuffer() || cursor_.Position() == 0 || cursor_.GetByte() != kParameterSeparator) return {};
  cursor_.Increment();
  if (cursor_.EndOfBuffer()) return {};
  return ReadField();
}
