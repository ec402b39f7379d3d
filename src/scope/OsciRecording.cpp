/*
 * Converts a recording to a script dictionary and back, and writes it as CSV text. The dictionary
 * holds an Info part with type and version, the general and display settings, the first sample's
 * time, and one value array per channel that is on. LoadRecording checks the type and version
 * first, then the settings it needs, then each value array against the sample count. Records and
 * channels are matched by order among the channels that are on.
 */
#include "scope/OsciRecording.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "runtime/Exception.h"
#include "script/NumberText.h"
#include "script/SLArray.h"
#include "script/SLDictionary.h"
#include "script/Scalars.h"

namespace {

constexpr const char* kFileType = "Oscilloscope data file";
constexpr int64_t kFileVersion = 1;

// A channel index beyond the settings' list counts as off.
bool IsOn(const TGeneralSettings& settings, size_t channel) {
  return channel < settings.Channels.size() && settings.Channels[channel].ChannelOn;
}

}  // namespace

// Only channels that are on get a record, so the k-th record belongs to the k-th channel that is
// on. LoadRecording depends on this order.
TSLRef<TSLDictionary> SaveRecording(const TGeneralSettings& effective, const TDisplaySettings& display,
                                    const std::vector<TChanData>& channels, double firstSampleTime) {
  TSLRef<TSLDictionary> file(new TSLDictionary(false));
  auto* info = new TSLDictionary(false);
  file->SetObjWithName("Info", info);
  info->SetIntegerWithName("Version", kFileVersion);
  info->SetStringWithName("Type", kFileType);
  file->SetObjWithName("GeneralSettings", effective.Save().get());
  file->SetObjWithName("DisplaySettings", display.Save().get());
  // FirstSampleTime is saved so that values can be placed in time again. With a trigger it is
  // usually negative.
  file->SetRealWithName("FirstSampleTime", firstSampleTime);
  auto* records = new TSLArray(false);
  file->SetObjWithName("ChanDataArray", records);
  for (size_t c = 0; c < channels.size(); ++c) {
    if (!IsOn(effective, c)) continue;
    auto* record = new TSLDictionary(false);
    records->InsObjAtIndex(records->GetCount(), record);
    auto* values = new TSLArray(false);
    record->SetObjWithName("DataArray", values);
    // Each value is stored as a double, one per sample held in the channel.
    for (int i = 0; i < channels[c].Count(); ++i)
      values->InsObjAtIndex(values->GetCount(), new TSLDouble(false, channels[c].GetValue(i)));
  }
  return file;
}

// Any missing, mistyped or out-of-range part throws, naming the key at fault. A file that passes
// yields settings and one value list for each record used.
TOsciRecording LoadRecording(const TSLNamedCollection& file) {
  auto* info = dynamic_cast<TSLDictionary*>(file.NameExists("Info") ? file.GetObjWithName("Info") : nullptr);
  auto* type = info != nullptr && info->NameExists("Type") ? dynamic_cast<TSLString*>(info->GetObjWithName("Type"))
                                                           : nullptr;
  // The type is checked before the version, so a file of another kind is reported as such, not as
  // a wrong version.
  if (type == nullptr || type->GetText() != kFileType)
    throw Exception("not an oscilloscope data file");
  auto* version = dynamic_cast<TSLLongint*>(info->NameExists("Version") ? info->GetObjWithName("Version") : nullptr);
  if (version == nullptr) throw Exception("oscilloscope data file without a version number");
  if (version->GetInteger() != kFileVersion)
    throw Exception("oscilloscope data file of version " + std::to_string(version->GetInteger()) +
                    ", this program reads version " + std::to_string(kFileVersion));
  TOsciRecording recording;
  // Looks up a key that must hold a dictionary, and throws if it is absent or of another type.
  const auto dictionary = [&](const char* key) -> const TSLDictionary& {
    auto* entry = dynamic_cast<TSLDictionary*>(file.NameExists(key) ? file.GetObjWithName(key) : nullptr);
    if (entry == nullptr) throw Exception(std::string("\"") + key + "\" is missing or not a dictionary");
    return *entry;
  };
  const TSLDictionary& general = dictionary("GeneralSettings");
  // Without these the values cannot be placed in time nor on their channels.
  for (const char* key : {"NrOfSamples", "Channels"})
    if (!general.NameExists(key)) throw Exception(std::string("\"GeneralSettings\" lacks \"") + key + "\"");
  try {
    recording.General.Load(general);
  } catch (const std::exception& e) {
    throw Exception(std::string("\"GeneralSettings\": ") + e.what());
  }
  // The sample count bounds each value array below. Zero or a negative count is refused.
  if (recording.General.NrOfSamples < 1)
    throw Exception("\"GeneralSettings\": \"NrOfSamples\" " + std::to_string(recording.General.NrOfSamples) +
                    " is not a number of samples");
  try {
    recording.Display.Load(dictionary("DisplaySettings"));
  } catch (const std::exception& e) {
    throw Exception(std::string("\"DisplaySettings\": ") + e.what());
  }
  // FirstSampleTime is optional. Without it the recording keeps its default start time.
  if (file.NameExists("FirstSampleTime")) {
    auto* time = dynamic_cast<TSLNumber*>(file.GetObjWithName("FirstSampleTime"));
    if (time == nullptr) throw Exception("\"FirstSampleTime\" is not a number");
    recording.FirstSampleTime = time->GetReal();
  }
  auto* records = dynamic_cast<TSLArray*>(file.NameExists("ChanDataArray") ? file.GetObjWithName("ChanDataArray") : nullptr);
  if (records == nullptr) throw Exception("\"ChanDataArray\" is missing or not an array");
  size_t channelsOn = 0;
  for (size_t c = 0; c < recording.General.Channels.size(); ++c) channelsOn += IsOn(recording.General, c) ? 1 : 0;
  // The k-th record belongs to the k-th channel that is on; records beyond
  // those have no channel and are passed over, as files always were.
  const int used = static_cast<int>(std::min<size_t>(static_cast<size_t>(records->GetCount()), channelsOn));
  for (int r = 0; r < used; ++r) {
    auto* record = dynamic_cast<TSLDictionary*>(records->GetObjAtIndex(r));
    auto* values = record != nullptr && record->NameExists("DataArray")
                       ? dynamic_cast<TSLArray*>(record->GetObjWithName("DataArray"))
                       : nullptr;
    if (values == nullptr) throw Exception("\"ChanDataArray\" entry " + std::to_string(r) + " has no \"DataArray\"");
    // An array may be shorter than NrOfSamples but never longer.
    if (values->GetCount() > recording.General.NrOfSamples)
      throw Exception("\"DataArray\" of entry " + std::to_string(r) + " holds " + std::to_string(values->GetCount()) +
                      " values for " + std::to_string(recording.General.NrOfSamples) + " samples");
    // Value lists are added in record order, so Values[k] belongs to the k-th channel that is on.
    std::vector<double>& out = recording.Values.emplace_back();
    for (int i = 0; i < values->GetCount(); ++i) {
      auto* number = dynamic_cast<TSLNumber*>(values->GetObjAtIndex(i));
      // Infinite or NaN values are refused, as well as entries that are not numbers.
      if (number == nullptr || !std::isfinite(number->GetReal()))
        throw Exception("\"DataArray\" of entry " + std::to_string(r) + " holds no number at " + std::to_string(i));
      out.push_back(number->GetReal());
    }
  }
  return recording;
}

// Writes one header row and then one row per sample. Rows end in CRLF, and each field, the last
// included, is followed by a comma.
std::string RecordingCsv(const TGeneralSettings& effective, const std::vector<TChanData>& channels,
                         double firstSampleTime) {
  // The header names each channel that is on by its caption, with its unit in brackets when it has
  // one.
  std::string text = "Time(s),";
  for (size_t c = 0; c < channels.size(); ++c) {
    if (!IsOn(effective, c)) continue;
    text += channels[c].Caption;
    if (!channels[c].Unit.empty()) text += "(" + channels[c].Unit + ")";
    text += ",";
  }
  text += "\r\n";
  // Every row's time uses the first channel's sample period, whether or not that channel is on.
  // With a start of -0.1 s and 1 ms, row 3 reads -0.097.
  const double period = channels.empty() ? 0.0 : channels[0].SamplePeriod;
  for (int i = 0; i < effective.NrOfSamples; ++i) {
    text += sltext::FormatGeneral(firstSampleTime + i * period) + ",";
    for (size_t c = 0; c < channels.size(); ++c) {
      if (!IsOn(effective, c)) continue;
      // A channel with fewer values than samples leaves an empty field in later rows.
      if (i < channels[c].Count()) text += sltext::FormatGeneral(channels[c].GetValue(i));
      text += ",";
    }
    text += "\r\n";
  }
  return text;
}
