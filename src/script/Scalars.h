#pragma once
// The scalar values of the script language: integers, reals, byte strings,
// booleans and identifiers (names). Each is created by whoever needs the
// value and owned by the containers that retain it.
#include <cstdint>
#include <string>
#include <string_view>

#include "script/NameGeneration.h"
#include "script/ScalarRecycling.h"
#include "script/SLObject.h"

// Integers and reals convert into each other and to text and truth values;
// which conversion applies is the class's business.
class TSLNumber : public TSLObject {
 public:
  const char* ClassName() const override { return "TSLNumber"; }

  virtual int64_t GetInteger() const = 0;
  virtual void SetInteger(int64_t value) = 0;
  virtual double GetReal() const = 0;
  virtual void SetReal(double value) = 0;
  virtual std::string GetString() const = 0;
  // Fails with a conversion error (EConvertError) on text that is not a number.
  virtual void SetString(std::string_view text) = 0;
  virtual bool GetBoolean() const = 0;
  virtual void SetBoolean(bool value) = 0;

 protected:
  explicit TSLNumber(bool autoRelease) : TSLObject(autoRelease) { AddKind(kSLKindNumber); }
};

class TSLLongint final : public TSLNumber {
 public:
  explicit TSLLongint(bool autoRelease, int64_t value = 0) : TSLNumber(autoRelease), value_(value) {
    AddKind(kSLKindLongint);
    SetRecyclable();
  }
  // As new TSLLongint(false, value), from the recycled ones where there is one.
  static TSLLongint* New(int64_t value) { return slrecycle::NewScalar<TSLLongint>(value); }
  const char* ClassName() const override { return "TSLLongint"; }

  int64_t GetInteger() const override { return value_; }
  void SetInteger(int64_t value) override { value_ = value; }
  double GetReal() const override { return static_cast<double>(value_); }
  // Rounds halves to even; a value outside the 64-bit range (or NaN) fails
  // with a conversion error.
  void SetReal(double value) override;
  std::string GetString() const override;
  // Decimal, or hexadecimal after "$".
  void SetString(std::string_view text) override;
  bool GetBoolean() const override { return value_ != 0; }
  // true is -1 (all bits set).
  void SetBoolean(bool value) override { value_ = value ? -1 : 0; }

  void Encode(TEncoderInterface& encoder) override;
  TSLObject* CopyWith(TSLCopier& copier) override;
  void AssignWith(TSLObject* source, TSLCopier& copier) override;
  // Equal to an integer or real when both truncated integers are equal: the
  // integer 3 equals the real 3.9 (the real's own test is stricter).
  bool EqualsWith(const TSLObject* other, TSLComparison& comparison) const override;

 protected:
  bool Recycle() override;

 private:
  template <class T, class V>
  friend T* slrecycle::NewScalar(V value);
  int64_t value_;
};

class TSLDouble final : public TSLNumber {
 public:
  explicit TSLDouble(bool autoRelease, double value = 0) : TSLNumber(autoRelease), value_(value) {
    AddKind(kSLKindDouble);
    SetRecyclable();
  }
  // As new TSLDouble(false, value), from the recycled ones where there is one.
  static TSLDouble* New(double value) { return slrecycle::NewScalar<TSLDouble>(value); }
  const char* ClassName() const override { return "TSLDouble"; }

  // Truncated toward zero; NaN, infinities and values outside the 64-bit
  // range fail with a conversion error.
  int64_t GetInteger() const override;
  void SetInteger(int64_t value) override { value_ = static_cast<double>(value); }
  double GetReal() const override { return value_; }
  void SetReal(double value) override { value_ = value; }
  // General format, 15 significant digits.
  std::string GetString() const override;
  // "." as decimal separator; never "inf" or "nan".
  void SetString(std::string_view text) override;
  // NaN counts as false.
  bool GetBoolean() const override { return value_ != 0.0 && value_ == value_; }
  void SetBoolean(bool value) override { value_ = value ? 1.0 : 0.0; }

  void Encode(TEncoderInterface& encoder) override;
  TSLObject* CopyWith(TSLCopier& copier) override;
  void AssignWith(TSLObject* source, TSLCopier& copier) override;
  // Equal to a real or integer with the same real value.
  bool EqualsWith(const TSLObject* other, TSLComparison& comparison) const override;

 protected:
  bool Recycle() override;

 private:
  template <class T, class V>
  friend T* slrecycle::NewScalar(V value);
  double value_;
};

// A byte string: any bytes, any length, compared byte for byte.
class TSLString : public TSLObject {
 public:
  explicit TSLString(bool autoRelease, std::string text = {})
      : TSLObject(autoRelease), text_(std::move(text)) {
    AddKind(kSLKindString);
  }
  const char* ClassName() const override { return "TSLString"; }

  const std::string& GetText() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }

  void Encode(TEncoderInterface& encoder) override;
  TSLObject* CopyWith(TSLCopier& copier) override;
  void AssignWith(TSLObject* source, TSLCopier& copier) override;
  bool EqualsWith(const TSLObject* other, TSLComparison& comparison) const override;

 private:
  std::string text_;
};

class TSLBoolean final : public TSLObject {
 public:
  explicit TSLBoolean(bool autoRelease, bool value = false) : TSLObject(autoRelease), value_(value) {
    AddKind(kSLKindBoolean);
    SetRecyclable();
  }
  // As new TSLBoolean(false, value), from the recycled ones where there is one.
  static TSLBoolean* New(bool value) { return slrecycle::NewScalar<TSLBoolean>(value); }
  const char* ClassName() const override { return "TSLBoolean"; }

  bool GetValue() const { return value_; }
  void SetValue(bool value) { value_ = value; }
  // The text the conversion procedures use.
  const char* GetString() const { return value_ ? "true" : "false"; }

  void Encode(TEncoderInterface& encoder) override;
  TSLObject* CopyWith(TSLCopier& copier) override;
  void AssignWith(TSLObject* source, TSLCopier& copier) override;
  bool EqualsWith(const TSLObject* other, TSLComparison& comparison) const override;

 protected:
  bool Recycle() override;

 private:
  template <class T, class V>
  friend T* slrecycle::NewScalar(V value);
  bool value_;
};

// A name: executable names are looked up and run by the interpreter, literal
// ones ("/name" in text) are pushed as values.
class TSLIdent : public TSLObject {
 public:
  TSLIdent(bool autoRelease, std::string name, bool executable = false)
      : TSLObject(autoRelease), name_(std::move(name)), executable_(executable) {
    AddKind(kSLKindIdent);
  }
  const char* ClassName() const override { return "TSLIdent"; }

  const std::string& GetName() const { return name_; }
  void SetName(std::string name) {
    name_ = std::move(name);
    hashed_ = false;
    ForgetResolution();
  }
  bool IsExecutable() const override { return executable_; }
  void SetExecutable(bool flag) override { executable_ = flag; }

  void Encode(TEncoderInterface& encoder) override;
  // The copy keeps name and flag; assigning takes the name only.
  TSLObject* CopyWith(TSLCopier& copier) override;
  void AssignWith(TSLObject* source, TSLCopier& copier) override;
  // Same name, byte for byte; the flags are not compared.
  bool EqualsWith(const TSLObject* other, TSLComparison& comparison) const override;

  // The object this name last resolved to in context (an opaque key), when
  // nothing it depends on has changed since (NameGeneration.h).
  bool RememberedResolution(const void* context, TSLObject*& object) const {
    if (resolvedIn_ != context) return false;
    if (plain_ ? resolvedCount_ != slnames::Shape() || resolvedVersion_ != slnames::BucketVersion(bucket_)
               : resolvedCount_ != slnames::Generation())
      return false;
    object = resolved_;
    return true;
  }
  // The counts that a resolution is remembered with, read before the
  // lookup begins.
  struct TResolutionStamp {
    uint64_t count;
    uint32_t version;
  };
  TResolutionStamp ResolutionStamp() const {
    if (!hashed_) {
      plain_ = name_.find_first_of(".:") == std::string::npos;
      bucket_ = slnames::BucketOf(name_);
      hashed_ = true;
    }
    if (plain_) return {slnames::Shape(), slnames::BucketVersion(bucket_)};
    return {slnames::Generation(), 0};
  }
  void RememberResolution(const void* context, TResolutionStamp stamp, TSLObject* object) const {
    resolvedIn_ = context;
    resolvedCount_ = stamp.count;
    resolvedVersion_ = stamp.version;
    resolved_ = object;
  }
  void ForgetResolution() const { resolvedIn_ = nullptr; }

 private:
  std::string name_;
  bool executable_;
  // Whether plain_ and bucket_ are set for the name.
  mutable bool hashed_ = false;
  // No namespace and no dotted path: found on the dictionary stack.
  mutable bool plain_ = false;
  mutable uint16_t bucket_ = 0;
  mutable uint32_t resolvedVersion_ = 0;
  // Not a reference: valid only while the counts hold, and then the
  // dictionary that holds the object keeps it alive.
  mutable TSLObject* resolved_ = nullptr;
  mutable const void* resolvedIn_ = nullptr;
  // The shape for a plain name, else the generation.
  mutable uint64_t resolvedCount_ = 0;
};
