#pragma once
// Recordings made in memory for the plot's tests and benchmarks: channels
// of a recording setting filled with a sine, a ramp or noise, as a
// recording would leave them.
#include <cmath>
#include <cstdint>
#include <vector>

#include "runtime/MxRuntime.h"
#include "runtime/MxScheduler.h"
#include "scope/OsciClient.h"

namespace plotkit {

// A recording setting's task needs a main scheduler to wait on; create
// this before the setting.
struct MainScheduler {
  MainScheduler() { mxruntime::SetMainScheduler(&scheduler); }
  ~MainScheduler() { mxruntime::SetMainScheduler(nullptr); }
  TMxScheduler scheduler;
};

inline std::vector<double> Sine(int count, double amplitude, double periods) {
  std::vector<double> values(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) values[static_cast<size_t>(i)] = amplitude * std::sin(2 * M_PI * periods * i / count);
  return values;
}

// From 0 up to top in count samples.
inline std::vector<double> Ramp(int count, double top) {
  std::vector<double> values(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) values[static_cast<size_t>(i)] = top * i / std::max(count - 1, 1);
  return values;
}

// Reproducible noise between −1 and 1 with an occasional spike, so an
// envelope that drops a sample shows it.
inline std::vector<double> Noise(int count) {
  std::vector<double> values(static_cast<size_t>(count));
  uint32_t state = 12345;
  for (int i = 0; i < count; ++i) {
    state = state * 1664525u + 1013904223u;
    values[static_cast<size_t>(i)] = (state >> 8) / double(1 << 24) * 2 - 1 + (state % 997 == 0 ? 5 : 0);
  }
  return values;
}

// Channel index of client (which gets four channels) as a 32-bit signed
// variable scaled by 1/1000, switched on with its axis visible.
inline void Fill(TOsciClient& client, int index, const std::vector<double>& values, double period, double first,
                 const char* unit = "V") {
  client.Channels.resize(4);
  TChanData& channel = client.Channels[static_cast<size_t>(index)];
  channel.VarType = 3;
  channel.Scale = 0.001;
  channel.Offset = 0.0;
  channel.Unit = unit;
  channel.SamplePeriod = period;
  channel.FirstSampleTime = first;
  channel.Enabled = true;
  channel.SetValues(values);
  client.FirstSampleTime = first;
  client.Display.Channels[static_cast<size_t>(index)].Visible = true;
  client.HasData = true;
}

}  // namespace plotkit
