#pragma once
// How a recording's settings become the recorder's timing: the divider of
// the drive's base period, the sample period, the recording time that whole
// dividers allow, and the delay in samples (negative: pretrigger).
#include <cstdint>

struct TGeneralSettings;

struct TOsciTiming {
  int64_t Divider = 1;
  double SamplePeriod = 0;    // seconds
  double RecTime = 0;         // (NrOfSamples − 1) × SamplePeriod
  double PretriggerTime = 0;  // seconds before the trigger
  double DelayTime = 0;       // seconds after the trigger
  int64_t DelaySamples = 0;   // what the drive is sent
};

// Halves round to even, as everywhere else; a divider below 1 becomes 1.
// NrOfSamples below 2 counts as 2.
TOsciTiming ComputeTiming(const TGeneralSettings& settings, double basePeriod);
