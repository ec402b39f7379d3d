// Object text throughput on two generated documents: a recording (channels
// of sampled values: arrays of reals and integers in dictionaries, ~40 MB)
// and a configuration (nested dictionaries of strings, numbers and booleans,
// ~10 MB). Decodes from memory (what the storage layer's text conversions and
// archives do) and from a file through the 1 KiB read buffer; encodes into
// memory. Prints the best of several runs beside the goals, in processor
// time of the one thread that works (so other load on the machine does not
// count against it).
//
// Beside them, in the same run, the same documents as JSON through the JSON
// libraries that are installed (`make bench` installs nlohmann/json and
// RapidJSON for this alone): their DOM parse is what our decode must beat.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "Stats.h"
#include "script/CharFile.h"
#include "script/LookaheadStream.h"
#include "script/ObjectText.h"
#include "script/SLArray.h"
#include "script/SLDictionary.h"
#include "script/Scalars.h"
#include "script/StreamDecoder.h"

#if DV_BENCH_WITH_NLOHMANN_JSON
#include <nlohmann/json.hpp>
#define DV_BENCH_NLOHMANN 1
#endif
#if DV_BENCH_WITH_RAPIDJSON
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#define DV_BENCH_RAPIDJSON 1
#endif

namespace {

constexpr double kDecodeGoalMBs = 100;
constexpr double kEncodeGoalMBs = 200;
constexpr int kRuns = 5;

TSLString* Str(std::string text) { return new TSLString(false, std::move(text)); }

// Channels of samples as a recorder would store them: physical values as
// full-precision reals, raw values as integers.
TSLRef<TSLDictionary> MakeRecording(size_t targetBytes) {
  std::mt19937_64 random(1);
  std::normal_distribution<double> noise(0, 0.01);
  auto recording = MakeSLRef<TSLDictionary>();
  recording->SetStringWithName("Name", "Recording 1");
  recording->SetRealWithName("SampleTime", 0.000125);
  auto* channels = new TSLArray(false);
  recording->AddObject("Channels", channels);
  const int samplesPerChannel = 50000;
  size_t bytes = 0;
  for (int channel = 0; bytes < targetBytes; ++channel) {
    auto* entry = new TSLDictionary(false);
    channels->Add(entry);
    entry->SetStringWithName("Name", "Signal" + std::to_string(channel));
    entry->SetStringWithName("Unit", channel % 2 ? "rpm" : "A");
    entry->SetRealWithName("Scale", 0.001 * (channel + 1));
    entry->SetBooleanWithName("Visible", channel % 3 != 0);
    auto* samples = new TSLArray(false);
    samples->Reserve(samplesPerChannel);
    entry->AddObject("Samples", samples);
    const bool raw = channel % 2 == 1;
    for (int i = 0; i < samplesPerChannel; ++i) {
      const double phase = i * 0.001 * (channel + 1);
      if (raw) {
        samples->Add(new TSLLongint(false, static_cast<int64_t>(std::lround(30000 * std::sin(phase)))));
        bytes += 7;
      } else {
        samples->Add(new TSLDouble(false, 12.5 * std::sin(phase) + noise(random)));
        bytes += 18;
      }
    }
  }
  return recording;
}

// Parameter-tree-like configuration: sections of sections of entries.
TSLRef<TSLDictionary> MakeConfiguration(size_t targetBytes) {
  auto root = MakeSLRef<TSLDictionary>();
  size_t bytes = 0;
  for (int module = 0; bytes < targetBytes; ++module) {
    auto* moduleDictionary = new TSLDictionary(false);
    root->AddObject("Module" + std::to_string(module), moduleDictionary);
    for (int section = 0; section < 20; ++section) {
      auto* sectionDictionary = new TSLDictionary(false);
      moduleDictionary->AddObject("Section_" + std::to_string(section), sectionDictionary);
      for (int entry = 0; entry < 25; ++entry) {
        auto* parameter = new TSLDictionary(false);
        sectionDictionary->AddObject("Par" + std::to_string(entry), parameter);
        parameter->SetStringWithName("Caption", "Parameter " + std::to_string(entry) + " of section " +
                                                    std::to_string(section));
        parameter->SetIntegerWithName("Address", 0x4000 + entry * 2 + section * 64);
        parameter->SetIntegerWithName("Type", entry % 9 + 1);
        parameter->SetRealWithName("Max", 100.0 * (entry + 1) + 0.5);
        parameter->SetBooleanWithName("ReadOnly", entry % 4 == 0);
        parameter->AddObject("Unit", Str(entry % 2 ? "mm/s" : "%"));
        bytes += 110;
      }
    }
  }
  return root;
}

double BestSeconds(const std::function<void()>& run) {
  double best = 1e30;
  for (int i = 0; i < kRuns; ++i) {
    const std::clock_t start = std::clock();
    run();
    best = std::min(best, static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
    slruntime::RefObjManager().DrainPool();
  }
  return best;
}

void Report(const char* document, const char* what, size_t bytes, double seconds, double goal) {
  const double rate = static_cast<double>(bytes) / 1e6 / seconds;
  if (goal > 0)
    std::printf("%-13s %-24s %6.1f MB  %7.1f MB/s  (goal >= %.0f MB/s)  %s\n", document, what,
                static_cast<double>(bytes) / 1e6, rate, goal, bench::Verdict(rate >= goal));
  else
    std::printf("%-13s %-24s %6.1f MB  %7.1f MB/s\n", document, what, static_cast<double>(bytes) / 1e6,
                rate);
}

// The document as JSON: dictionaries as objects (keys in their order), arrays
// as arrays, reals with 17 digits so they read back to the same value.
void AppendJson(TSLObject* object, std::string& out) {
  if (auto* dictionary = dynamic_cast<TSLDictionary*>(object)) {
    out += '{';
    for (int i = 0; i < dictionary->GetCount(); ++i) {
      if (i > 0) out += ',';
      out += '"' + dictionary->GetNameAtIndex(i) + "\":";
      AppendJson(dictionary->GetObjAtIndex(i), out);
    }
    out += '}';
  } else if (auto* array = dynamic_cast<TSLArray*>(object)) {
    out += '[';
    for (int i = 0; i < array->GetCount(); ++i) {
      if (i > 0) out += ',';
      AppendJson(array->GetObjAtIndex(i), out);
    }
    out += ']';
  } else if (auto* string = dynamic_cast<TSLString*>(object)) {
    out += '"' + string->GetText() + '"';  // the generated texts need no escapes
  } else if (auto* boolean = dynamic_cast<TSLBoolean*>(object)) {
    out += boolean->GetValue() ? "true" : "false";
  } else if (auto* integer = dynamic_cast<TSLLongint*>(object)) {
    out += std::to_string(integer->GetInteger());
  } else if (auto* real = dynamic_cast<TSLDouble*>(object)) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", real->GetReal());
    out += text;
  } else {
    std::abort();
  }
}

// Unused when neither JSON library is installed.
[[maybe_unused]] void CompareDecode(const char* document, const char* library, double decodeRate,
                                    size_t jsonBytes, double parseSeconds) {
  const double ratio = decodeRate / (static_cast<double>(jsonBytes) / 1e6 / parseSeconds);
  std::printf("%-13s decode / %-15s %5.2f x  (goal > 1)  %s\n", document, library, ratio,
              bench::Verdict(ratio > 1.0));
}

void MeasureJson(const char* document, TSLObject* object, double decodeRate) {
  std::string json;
  AppendJson(object, json);
#ifdef DV_BENCH_NLOHMANN
  {
    nlohmann::json dom;
    const double parseSeconds = BestSeconds([&] { dom = nlohmann::json::parse(json); });
    std::string written;
    const double dumpSeconds = BestSeconds([&] { written = dom.dump(); });
    Report(document, "nlohmann/json parse", json.size(), parseSeconds, 0);
    Report(document, "nlohmann/json dump", written.size(), dumpSeconds, 0);
    CompareDecode(document, "nlohmann parse", decodeRate, json.size(), parseSeconds);
  }
#endif
#ifdef DV_BENCH_RAPIDJSON
  {
    rapidjson::Document dom;
    const double parseSeconds = BestSeconds([&] {
      dom.Parse(json.c_str(), json.size());
      if (dom.HasParseError()) std::abort();
    });
    size_t writtenBytes = 0;
    const double writeSeconds = BestSeconds([&] {
      rapidjson::StringBuffer buffer;
      rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
      dom.Accept(writer);
      writtenBytes = buffer.GetSize();
    });
    Report(document, "RapidJSON parse", json.size(), parseSeconds, 0);
    Report(document, "RapidJSON write", writtenBytes, writeSeconds, 0);
    CompareDecode(document, "RapidJSON parse", decodeRate, json.size(), parseSeconds);
  }
#endif
#if !defined(DV_BENCH_NLOHMANN) && !defined(DV_BENCH_RAPIDJSON)
  std::printf("%-13s (no JSON library installed: `make bench` installs them)\n", document);
  (void)json;
  (void)decodeRate;
#endif
}

void Measure(const char* document, TSLObject* object) {
  TSLObjectText codec;
  std::string text;
  const double encodeSeconds = BestSeconds([&] { text = codec.ObjectToText(object); });
  std::string check;
  const double decodeSeconds = BestSeconds([&] {
    TSLObject* back = codec.TextToObject(text);
    if (!back) std::abort();
  });

  const std::string path = (std::filesystem::temp_directory_path() /
                            ("bench_object_text_" + std::to_string(getpid()) + ".stx"))
                               .string();
  std::ofstream(path, std::ios::binary) << text;
  const double fileSeconds = BestSeconds([&] {
    TSLRef<TSLCharFile> file = MakeSLRef<TSLCharFile>();
    file->SetFileName(path);
    file->Open(TSLCharStream::kRead);
    TSLRef<TSLLookaheadStream> lookahead = MakeSLRef<TSLLookaheadStream>(file.get());
    if (!codec.Decoder().DecodeChecked(*lookahead, false)) std::abort();
    file->Close();
  });
  std::filesystem::remove(path);

  Report(document, "encode (to memory)", text.size(), encodeSeconds, kEncodeGoalMBs);
  Report(document, "decode (from memory)", text.size(), decodeSeconds, kDecodeGoalMBs);
  Report(document, "decode (from file)", text.size(), fileSeconds, 0);
  MeasureJson(document, object, static_cast<double>(text.size()) / 1e6 / decodeSeconds);
}

}  // namespace

int main() {
  {
    auto recording = MakeRecording(40'000'000);
    Measure("recording", recording.get());
  }
  {
    auto configuration = MakeConfiguration(10'000'000);
    Measure("configuration", configuration.get());
  }
  slruntime::RefObjManager().DrainPool();
  return 0;
}
