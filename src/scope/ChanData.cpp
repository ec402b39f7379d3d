/*
 * Holds one channel's raw samples in a TDataArray of Count columns and one row, and converts
 * between them and physical values using VarType, Scale, Offset and BitMask. StoreRing unpacks the
 * drive's ring buffer into that array in time order, SetValues fills it from physical values, and
 * GetValue and GetMaxMin read it back.
 */
#include "scope/ChanData.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "params/IntegerText.h"
#include "runtime/Exception.h"
#include "script/NumberText.h"
#include "variables/DriveFloat.h"

void TChanData::SetNumberOfValues(int count) {
  if (count <= 0) throw Exception(std::string(ClassName()) + ".SetNumberOfValues: NumOfValues must be positiv.");
  // Replaces the whole array, so every earlier sample is dropped and each index reads 0.
  data_ = TDataArray(count, 1);
}

void TChanData::SetData(int index, int64_t raw) {
  if (index < 0 || index >= Count()) throw Exception(std::string(ClassName()) + ".SetData + index out of baund.");
  data_.Set(index, 0, raw);
}

double TChanData::GetValue(int index) const {
  // Kept as a bit pattern: SignExtend and the bit test work on it, and the default case reads it
  // as unsigned.
  const auto pattern = static_cast<uint64_t>(Raw(index));
  double raw = 0;
  switch (VarType) {
    case 1:
      raw = static_cast<double>(SignExtend(pattern, 2, true));
      break;
    case 3:
      raw = static_cast<double>(SignExtend(pattern, 4, true));
      break;
    case 5:
      raw = static_cast<double>(SignExtend(pattern, 6, true));
      break;
    case 7:
      // Type 7 ignores Scale and Offset.
      return (pattern & BitMask) != 0 ? 1.0 : 0.0;
    case 9:
      raw = drivefloat::Decode(static_cast<uint32_t>(pattern));
      break;
    default:
      raw = static_cast<double>(pattern);
  }
  return Offset + Scale * raw;
}

void TChanData::GetMaxMin(double& min, double& max) const {
  if (VarType == 7) {
    min = 0.0;
    max = 1.0;
    return;
  }
  // Type 8 and anything outside 1..9 raise; type 7 was answered above without reading samples.
  if (VarType < 1 || VarType > 9 || VarType == 8)
    throw Exception(std::string(ClassName()) + ".GetMaxMin: unknown variable type.");
  min = std::numeric_limits<double>::infinity();
  max = -min;
  for (int i = 0; i < Count(); ++i) {
    const double value = GetValue(i);
    min = std::min(min, value);
    max = std::max(max, value);
  }
  // With no samples the loop leaves +inf and -inf, so both become 0.
  if (Count() == 0) min = max = 0.0;
}

void TChanData::StoreRing(const std::string& bytes, int size, int nrOfSamples, int ringStart, int valid) {
  if (nrOfSamples <= 0 || ringStart < 0 || ringStart >= nrOfSamples || valid <= 0 || valid > nrOfSamples)
    throw Exception(std::string(ClassName()) + ".StoreRing: ring start " + std::to_string(ringStart) +
                    " or valid count " + std::to_string(valid) + " outside " + std::to_string(nrOfSamples) + " samples");
  // Both checks raise before the array is touched, so a bad buffer leaves the old samples in
  // place.
  if (size <= 0 || size > 8 || bytes.size() < static_cast<size_t>(size) * static_cast<size_t>(nrOfSamples))
    throw Exception(std::string(ClassName()) + ".StoreRing: " + std::to_string(bytes.size()) + " bytes for " +
                    std::to_string(nrOfSamples) + " samples of " + std::to_string(size));
  SetNumberOfValues(valid);
  for (int i = 0; i < nrOfSamples; ++i) {
    uint64_t raw = 0;
    // Little-endian: the byte at the lowest offset ends up least significant, so size 2 with bytes
    // 0x34, 0x12 gives 0x1234.
    for (int b = size; b-- > 0;) raw = raw << 8 | static_cast<uint8_t>(bytes[static_cast<size_t>(i * size + b)]);
    // Sample i is (i − ringStart) mod n after the oldest; with a full ring
    // this is the plain rotation, with fewer valid samples it keeps the ones
    // that follow the oldest, also across the buffer's end.
    const int target = (i - ringStart + nrOfSamples) % nrOfSamples;
    // Example: 5 samples, ringStart 3, valid 3: samples 3, 4 and 0 go to 0, 1 and 2, and samples 1
    // and 2 are dropped.
    if (target >= 0 && target < valid) SetData(target, static_cast<int64_t>(raw));
  }
}

void TChanData::SetValues(const std::vector<double>& values) {
  if (values.empty()) {
    // SetNumberOfValues rejects 0, so an empty list builds the empty array directly.
    data_ = TDataArray(0, 1);
    return;
  }
  SetNumberOfValues(static_cast<int>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) {
    int64_t raw = 0;
    if (VarType == 7) {
      // Type 7 stores the channel's bit or 0; Scale and Offset are not used.
      raw = values[i] != 0.0 ? BitMask : 0;
    } else if (Scale != 0) {
      // Example: Offset 10, Scale 0.5, value 12.3 gives 4.6, which is stored as 5.
      const double unscaled = (values[i] - Offset) / Scale;
      if (VarType == 9) {
        uint32_t word = 0;
        // A value the drive format cannot encode stays 0.
        if (drivefloat::Encode(unscaled, word) == drivefloat::TEncodeResult::kOk) raw = word;
      } else if (const double rounded = std::nearbyint(unscaled); sltext::InInt64Range(rounded)) {
        // nearbyint rounds in the current mode, ties to even by default; a result outside int64
        // stays 0.
        raw = static_cast<int64_t>(rounded);
      }
    }
    SetData(static_cast<int>(i), raw);
  }
}
