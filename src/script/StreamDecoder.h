#pragma once
// Reads one object from object text. The decoder owns its scanners and the
// table of composite classes by type letter; it keeps the objects read so
// far on an explicit stack (never recursion), so deep text ends in "nesting
// too deep" at kSLMaxNesting open composites instead of exhausting the
// stack. Every failure reaches the caller as an ESLSyntaxError with the
// "[file, line] Syntax error: " prefix, and whatever was built is freed.
//
// The storage manager creates one decoder at start-up and keeps it; it is
// not reentrant (one decode at a time).
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/AsciiText.h"
#include "script/Composite.h"
#include "script/DecoderInterface.h"

class TSLLookaheadStream;
class TSLScanner;
class TSLStreamDecoder;

// The children of the composite being closed: the top entries of the
// decoder's object stack, in text order.
class TSLStreamDecoderCompData : public TSLCompData {
 public:
  explicit TSLStreamDecoderCompData(bool autoRelease) : TSLCompData(autoRelease) {}
  const char* ClassName() const override { return "TSLStreamDecoderCompData"; }

  int GetCount() const override { return count_; }
  TSLObject* First() override;
  TSLObject* Next() override;
  TSLObject* GetItem(int index) const override;
  TSLObject* const* Children() const override { return children_; }

  // Children [first, first + count) of objects; the cursor before the first.
  void Position(const std::vector<TSLObject*>& objects, size_t first, int count);

 private:
  TSLObject* const* children_ = nullptr;
  int count_ = 0;
  int cursor_ = 0;
};

// What the decoder's scanners see of it.
class TStreamDecoderInterface : public TDecoderInterface {
 public:
  explicit TStreamDecoderInterface(TSLStreamDecoder& decoder) : decoder_(decoder) {}
  void PushObject(TSLObject* object) override;
  void OpenComposite(char typeLetter, std::string name, std::unique_ptr<TDbgInfo> debugInfo) override;
  void CloseComposite() override;
  void PushReference(int64_t index) override;
  void PushNamedReference(std::string_view name) override;
  TSLLookaheadStream& GetStream() override;

 private:
  TSLStreamDecoder& decoder_;
};

class TSLStreamDecoder : public TSLObject {
 public:
  using TCompositeFactory = TSLComposite* (*)();

  explicit TSLStreamDecoder(bool autoRelease);
  const char* ClassName() const override { return "TSLStreamDecoder"; }

  // The scanners are tried in the order they were added; retained.
  void AddScanner(TSLScanner* scanner);
  // Fails with "Internal error: illegal composite type '%s'" for a letter
  // outside "A".."Z" and "Internal error: composite of type '%s' is already
  // registered" for a taken one.
  void RegisterComposite(char typeLetter, TCompositeFactory factory);
  template <class T>
  void RegisterComposite() {
    RegisterComposite(T::kCompositeType, [] { return static_cast<TSLComposite*>(new T(false)); });
  }
  // The eight scanners and the six composite classes of object text, in the
  // storage manager's order.
  void InstallStandardSyntax();

  // The storage name behind a storage ID, for the file name of syntax
  // errors (the storage ID manager); without it the stream's own storage
  // name serves. Text from storage ID 0 has no file name.
  void SetStorageNameResolver(std::function<std::string(uint16_t)> resolver) {
    storageNameResolver_ = std::move(resolver);
  }

  // Reads up to the end of the first complete object (the rest of the text
  // is not read) and answers it pooled, or nil for text without an object.
  TSLObject* Decode(TSLLookaheadStream& stream, bool withDebugInfo);
  // Decode, and fail with "illegal nesting (check number of opening and
  // closing square brackets)" when composites are left open.
  TSLObject* DecodeChecked(TSLLookaheadStream& stream, bool withDebugInfo);

 protected:
  ~TSLStreamDecoder() override;

 private:
  friend class TStreamDecoderInterface;
  struct OpenComposite {
    TSLComposite* composite;
    int childCount;
  };

  // A fresh object is new from a scanner (a new composite joins the pointer
  // list); references are not.
  void Push(TSLObject* object, bool fresh);
  [[noreturn]] void Fail(const std::string& reason);
  // Frees everything the current decode built (cycles included).
  void DiscardPartial();
  void Reset();

  TStreamDecoderInterface interface_{*this};
  std::vector<TSLScanner*> scanners_;
  // Per scanner, the first bytes it may take (CanStartWith), so a token
  // costs one call to the scanner that reads it.
  std::vector<std::array<bool, 256>> startBytes_;
  // Per first byte, the first scanner that may take it (scanners_.size() for none).
  std::array<size_t, 256> firstScanner_{};
  TCompositeFactory factories_[26] = {};
  TSLStreamDecoderCompData* compData_;
  std::function<std::string(uint16_t)> storageNameResolver_;

  // State of one decode.
  TSLLookaheadStream* stream_ = nullptr;
  std::vector<TSLObject*> objects_;  // each non-nil entry retained
  std::vector<OpenComposite> open_;
  std::vector<TSLComposite*> pointers_;  // index 0 is nil; alive through objects_ or their parents
  std::map<std::string, TSLComposite*, platform::AsciiLess> named_;
};
