/*
 * Builds one object from object text using an explicit stack of objects and a stack of open
 * composites. Scanners read tokens from the stream and call back through the interface, which
 * pushes values, opens composites, and resolves "@n" and "@Name" references. Closing a composite
 * hands its top-of-stack children to it through the shared comp-data view, then drops the stack's
 * references. Each fresh composite is numbered in the pointer list in creation order, and is also
 * listed under its name when it has one. Any failure frees what was built, and std::exception
 * failures are rethrown as syntax errors carrying the file and line.
 */
#include "script/StreamDecoder.h"

#include <exception>

#include "runtime/Exception.h"
#include "script/LookaheadStream.h"
#include "script/SLArray.h"
#include "script/SLDictionary.h"
#include "script/SLRecord.h"
#include "script/Scanners.h"
#include "script/ScriptErrors.h"

// TSLStreamDecoderCompData

void TSLStreamDecoderCompData::Position(const std::vector<TSLObject*>& objects, size_t first,
                                        int count) {
  // Points straight into the stack's storage, so the view is valid only until objects changes;
  // CloseComposite uses it before popping any child.
  children_ = objects.data() + first;
  count_ = count;
  cursor_ = 0;
}

TSLObject* TSLStreamDecoderCompData::First() {
  cursor_ = 0;
  return Next();
}

TSLObject* TSLStreamDecoderCompData::Next() {
  // Next past the last child is an internal error, so a composite that reads more children than it
  // has fails instead of reading stack entries below them.
  if (cursor_ >= count_) throw Exception("Internal error: no more objects on stack");
  return children_[cursor_++];
}

TSLObject* TSLStreamDecoderCompData::GetItem(int index) const {
  if (index < 0 || index >= count_)
    throw Exception("Internal error: index (" + std::to_string(index) + ") is out of bounds (" +
                    std::to_string(count_) + ")");
  return children_[index];
}

// TStreamDecoderInterface

void TStreamDecoderInterface::PushObject(TSLObject* object) { decoder_.Push(object, true); }

void TStreamDecoderInterface::OpenComposite(char typeLetter, std::string name,
                                            std::unique_ptr<TDbgInfo> debugInfo) {
  if (typeLetter < 'A' || typeLetter > 'Z')
    throw Exception(std::string("Internal error: illegal composite type '") + typeLetter + "'");
  // The letter is the index into the factory table: 'A' is slot 0 and 'Z' is slot 25.
  const TSLStreamDecoder::TCompositeFactory factory = decoder_.factories_[typeLetter - 'A'];
  if (!factory) throw Exception(std::string("unknown composite type '") + typeLetter + "'");
  // The depth is checked before the factory runs, so a refused composite is never created and
  // needs no freeing.
  if (decoder_.open_.size() >= static_cast<size_t>(kSLMaxNesting)) throw Exception("nesting too deep");
  TSLComposite* composite = factory();
  composite->SetName(name);
  composite->SetDbgInfo(std::move(debugInfo));
  decoder_.Push(composite, true);
  // A repeated name is legal (copies keep their names): "@Name" means the latest.
  if (!name.empty()) decoder_.named_.insert_or_assign(std::move(name), composite);
  decoder_.open_.push_back({composite, 0});
}

void TStreamDecoderInterface::CloseComposite() {
  if (decoder_.open_.empty()) throw Exception("composite not opened");
  // Copied before the pop, because pop_back destroys the entry being closed.
  const TSLStreamDecoder::OpenComposite closing = decoder_.open_.back();
  decoder_.open_.pop_back();
  std::vector<TSLObject*>& objects = decoder_.objects_;
  // For "[X 1 2 ]" the stack holds X, 1, 2 with childCount 2; first is 1, so X sees 1 and 2, and
  // afterwards only X is left on the stack as a child of its own parent.
  const size_t first = objects.size() - static_cast<size_t>(closing.childCount);
  decoder_.compData_->Position(objects, first, closing.childCount);
  closing.composite->InitFromCompData(*decoder_.compData_);
  while (objects.size() > first) {
    TSLObject* child = objects.back();
    objects.pop_back();
    if (child) child->Release();
  }
}

void TStreamDecoderInterface::PushReference(int64_t index) {
  // Index 0 pushes nil; index 1 and up name the composites in the order the text created them.
  if (index < 0 || index >= static_cast<int64_t>(decoder_.pointers_.size()))
    throw Exception("pointer index (" + std::to_string(index) + ") is out of bounds (" +
                    std::to_string(decoder_.pointers_.size()) + ")");
  decoder_.Push(decoder_.pointers_[static_cast<size_t>(index)], false);
}

void TStreamDecoderInterface::PushNamedReference(std::string_view name) {
  const auto found = decoder_.named_.find(name);
  if (found == decoder_.named_.end())
    throw Exception("no composite object named '" + std::string(name) + "' found");
  decoder_.Push(found->second, false);
}

TSLLookaheadStream& TStreamDecoderInterface::GetStream() { return *decoder_.stream_; }

// TSLStreamDecoder

TSLStreamDecoder::TSLStreamDecoder(bool autoRelease)
    : TSLObject(autoRelease), compData_(new TSLStreamDecoderCompData(false)) {
  // Retained once here and released in the destructor; it is reused for every composite closed.
  compData_->Retain();
  // Slot 0 is nil, so "@0" decodes to nil and the first composite gets index 1.
  pointers_.push_back(nullptr);
  // Zero equals scanners_.size() while there are no scanners, so every byte starts out meaning "no
  // scanner".
  firstScanner_.fill(0);
}

TSLStreamDecoder::~TSLStreamDecoder() {
  Reset();
  for (TSLScanner* scanner : scanners_) scanner->Release();
  compData_->Release();
}

void TSLStreamDecoder::AddScanner(TSLScanner* scanner) {
  scanner->Retain();
  scanners_.push_back(scanner);
  std::array<bool, 256>& starts = startBytes_.emplace_back();
  for (size_t byte = 0; byte < 256; ++byte) {
    starts[byte] = scanner->CanStartWith(static_cast<uint8_t>(byte));
    size_t first = 0;
    while (first < startBytes_.size() && !startBytes_[first][byte]) ++first;
    firstScanner_[byte] = first;
  }
}

void TSLStreamDecoder::RegisterComposite(char typeLetter, TCompositeFactory factory) {
  if (typeLetter < 'A' || typeLetter > 'Z')
    throw Exception(std::string("Internal error: illegal composite type '") + typeLetter + "'");
  TCompositeFactory& slot = factories_[typeLetter - 'A'];
  if (slot)
    throw Exception(std::string("Internal error: composite of type '") + typeLetter +
                    "' is already registered");
  slot = factory;
}

void TSLStreamDecoder::InstallStandardSyntax() {
  AddScanner(new TSLWhitespaceScanner(false));
  AddScanner(new TSLNumberScanner(false));
  AddScanner(new TSLStringScanner(false));
  AddScanner(new TSLIdentScanner(false));
  AddScanner(new TSLCompositeScanner(false));
  AddScanner(new TSLBooleanScanner(false));
  AddScanner(new TSLPointerScanner(false));
  AddScanner(new TSLCommentScanner(false));
  RegisterComposite<TSLArray>();
  RegisterComposite<TSLBlock>();
  RegisterComposite<TSLProcedure>();
  RegisterComposite<TSLDictionary>();
  RegisterComposite<TSLStack>();
  RegisterComposite<TSLRecord>();
}

void TSLStreamDecoder::Push(TSLObject* object, bool fresh) {
  if (open_.empty() && !objects_.empty()) {
    // A second top-level object fails; a fresh object that nothing retains yet is freed here,
    // since no one else will free it.
    if (fresh && object && object->GetRefCount() == 0) object->Free();
    throw Exception("Internal error: only one root object is allowed");
  }
  objects_.push_back(object);
  if (object) object->Retain();
  if (!open_.empty()) ++open_.back().childCount;
  // References are not fresh, so each composite joins the pointer list once, at the index a later
  // "@n" uses.
  if (fresh && object && object->AsComposite()) pointers_.push_back(object->AsComposite());
}

void TSLStreamDecoder::Reset() {
  for (TSLObject* object : objects_)
    if (object) object->Release();
  objects_.clear();
  open_.clear();
  // Keeps the nil slot at index 0.
  pointers_.resize(1);
  named_.clear();
}

void TSLStreamDecoder::DiscardPartial() {
  // Hold every composite of this text first: taking one apart may free
  // others, and cycles among them would otherwise never be freed.
  std::vector<TSLComposite*> held(pointers_.begin() + 1, pointers_.end());
  for (TSLComposite* composite : held) composite->Retain();
  Reset();
  SLDiscardComposites(held);
}

void TSLStreamDecoder::Fail(const std::string& reason) {
  std::string fileName;
  int64_t line = 0;
  if (stream_) {
    line = stream_->GetLine();
    // Text from storage ID 0 gets an empty file name.
    if (const uint16_t id = stream_->GetStorageID()) {
      const std::string storageName =
          storageNameResolver_ ? storageNameResolver_(id) : stream_->GetSource()->GetStorageName();
      fileName = SLFileNamePart(storageName, 1);
    }
  }
  // Freed before the throw, since the caller never receives the partial objects.
  DiscardPartial();
  throw ESLSyntaxError(fileName, line, reason);
}

TSLObject* TSLStreamDecoder::Decode(TSLLookaheadStream& stream, bool withDebugInfo) {
  Reset();
  stream_ = &stream;
  try {
    while (!stream.AtEnd()) {
      bool taken = false;
      int next = stream.Peek();
      // A negative peek means no byte, and starting at scanners_.size() skips the loop.
      for (size_t i = next < 0 ? scanners_.size() : firstScanner_[static_cast<size_t>(next)];
           i < scanners_.size(); ++i) {
        if (next < 0 || !startBytes_[i][static_cast<size_t>(next)]) continue;
        if (scanners_[i]->Scan(interface_, withDebugInfo)) {
          taken = true;
          break;
        }
        // A scanner may have consumed a byte before declining (a lone sign).
        next = stream.Peek();
      }
      if (!taken) {
        const int c = stream.Next();
        // A byte no scanner claims is an error; at the end of the stream c is negative and the
        // loop just ends.
        if (c >= 0) throw Exception("illegal character '" + std::string(1, static_cast<char>(c)) + "'");
      }
      // Stops as soon as the root object is complete, leaving the rest of the text unread.
      if (open_.empty() && objects_.size() == 1) break;
    }
  } catch (const std::exception& e) {
    // The message becomes the reason of an ESLSyntaxError, which carries the file and line.
    Fail(e.what());
  } catch (...) {
    DiscardPartial();
    throw;
  }
  TSLObject* result = nullptr;
  if (!objects_.empty()) {
    // The stack's reference goes to the pool.
    result = objects_.back();
    objects_.pop_back();
    if (result) result->AutoRelease();
  }
  // The state is reset only when nothing is left over; open composites stay on the stack for
  // DecodeChecked's test and later freeing.
  if (open_.empty() && objects_.empty()) Reset();
  return result;
}

TSLObject* TSLStreamDecoder::DecodeChecked(TSLLookaheadStream& stream, bool withDebugInfo) {
  TSLObject* result = Decode(stream, withDebugInfo);
  // Fail frees the leftover stack and composites before raising.
  if (!objects_.empty() || !open_.empty())
    Fail("illegal nesting (check number of opening and closing square brackets)");
  return result;
}
