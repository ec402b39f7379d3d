#pragma once
// The samples of one recorded channel: raw drive values as the recorder
// stored them, with what turns them into physical values (scale, offset,
// the variable's type and bit), and their place in time.
#include <cstdint>
#include <string>
#include <vector>

#include "scope/DataArray.h"

class TSLDictionary;
class TSLNamedCollection;

class TChanData {
 public:
  const char* ClassName() const { return "TChanData"; }

  // Raises "TChanData.SetNumberOfValues: NumOfValues must be positiv." for
  // n ≤ 0; the values read 0 until set.
  void SetNumberOfValues(int count);
  int Count() const { return data_.ColCount(); }
  // Raises "TChanData.SetData + index out of baund." past the count.
  void SetData(int index, int64_t raw);
  int64_t Raw(int index) const { return data_.Get(index, 0); }

  // Offset + Scale × the raw value as its type reads (signed kinds
  // sign-extended, Float32 in the drive's format); a Bool16 reads 1.0 or
  // 0.0 by its bit, unscaled.
  double GetValue(int index) const;
  // Raises "TChanData.GetMaxMin: unknown variable type." for a text.
  void GetMaxMin(double& min, double& max) const;

  // The drive's buffer as read: nrOfSamples samples of size bytes, the
  // oldest at ringStart; sample i goes to (i − ringStart) mod nrOfSamples,
  // and only indexes below valid are kept.
  // Raises for a ring start or valid count outside the samples.
  void StoreRing(const std::string& bytes, int size, int nrOfSamples, int ringStart, int valid);
  // Physical values back into raw ones: Round((value − Offset) / Scale);
  // a scale of 0 stores 0.
  void SetValues(const std::vector<double>& values);

  bool Enabled = false;
  uint32_t BufferAddress = 0;
  std::string Caption;
  double Scale = 1.0;
  double Offset = 0.0;
  uint8_t VarType = 2;
  std::string Unit;
  uint32_t BitMask = 1;
  double SamplePeriod = 0.0;    // seconds
  double FirstSampleTime = 0.0;  // seconds, negative before the trigger

 private:
  TDataArray data_{0, 1};
};
