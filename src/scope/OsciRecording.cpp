#include "scope/OsciRecording.h"

#include "runtime/Exception.h"
#include "script/NumberText.h"
#include "script/SLArray.h"
#include "script/SLDictionary.h"
#include "script/Scalars.h"

namespace {

constexpr const char* kFileType = "Oscilloscope data file";

bool IsOn(const TGeneralSettings& settings, size_t channel) {
  return channel < settings.Channels.size() && settings.Channels[channel].ChannelOn;
}

}  // namespace

TSLRef<TSLDictionary> SaveRecording(const TGeneralSettings& effective, const TDisplaySettings& display,
                                    const std::vector<TChanData>& channels, double firstSampleTime) {
  TSLRef<TSLDictionary> file(new TSLDictionary(false));
  auto* info = new TSLDictionary(false);
  file->SetObjWithName("Info", info);
  info->SetIntegerWithName("Version", 1);
  info->SetStringWithName("Type", kFileType);
  file->SetObjWithName("GeneralSettings", effective.Save().get());
  file->SetObjWithName("DisplaySettings", display.Save().get());
  file->SetRealWithName("FirstSampleTime", firstSampleTime);
  auto* records = new TSLArray(false);
  file->SetObjWithName("ChanDataArray", records);
  for (size_t c = 0; c < channels.size(); ++c) {
    if (!IsOn(effective, c)) continue;
    auto* record = new TSLDictionary(false);
    records->InsObjAtIndex(records->GetCount(), record);
    auto* values = new TSLArray(false);
    record->SetObjWithName("DataArray", values);
    for (int i = 0; i < channels[c].Count(); ++i)
      values->InsObjAtIndex(values->GetCount(), new TSLDouble(false, channels[c].GetValue(i)));
  }
  return file;
}

TOsciRecording LoadRecording(const TSLNamedCollection& file) {
  auto* info = dynamic_cast<TSLDictionary*>(file.NameExists("Info") ? file.GetObjWithName("Info") : nullptr);
  if (info == nullptr || !info->NameExists("Type") || info->GetStringWithName("Type") != kFileType)
    throw Exception("not an oscilloscope data file");
  TOsciRecording recording;
  const auto dictionary = [&](const char* key) -> const TSLDictionary& {
    auto* entry = dynamic_cast<TSLDictionary*>(file.NameExists(key) ? file.GetObjWithName(key) : nullptr);
    if (entry == nullptr) throw Exception(std::string("\"") + key + "\" is missing or not a dictionary");
    return *entry;
  };
  recording.General.Load(dictionary("GeneralSettings"));
  recording.Display.Load(dictionary("DisplaySettings"));
  if (file.NameExists("FirstSampleTime")) recording.FirstSampleTime = file.GetNumberWithName("FirstSampleTime");
  auto* records = dynamic_cast<TSLArray*>(file.NameExists("ChanDataArray") ? file.GetObjWithName("ChanDataArray") : nullptr);
  if (records == nullptr) throw Exception("\"ChanDataArray\" is missing or not an array");
  for (int r = 0; r < records->GetCount(); ++r) {
    auto* record = dynamic_cast<TSLDictionary*>(records->GetObjAtIndex(r));
    auto* values = record != nullptr && record->NameExists("DataArray")
                       ? dynamic_cast<TSLArray*>(record->GetObjWithName("DataArray"))
                       : nullptr;
    if (values == nullptr) throw Exception("\"ChanDataArray\" entry " + std::to_string(r) + " has no \"DataArray\"");
    std::vector<double>& out = recording.Values.emplace_back();
    for (int i = 0; i < values->GetCount(); ++i) {
      auto* number = dynamic_cast<TSLNumber*>(values->GetObjAtIndex(i));
      if (number == nullptr) throw Exception("\"DataArray\" of entry " + std::to_string(r) + " holds no number at " + std::to_string(i));
      out.push_back(number->GetReal());
    }
  }
  return recording;
}

std::string RecordingCsv(const TGeneralSettings& effective, const std::vector<TChanData>& channels,
                         double firstSampleTime) {
  std::string text = "Time(s),";
  for (size_t c = 0; c < channels.size(); ++c) {
    if (!IsOn(effective, c)) continue;
    text += channels[c].Caption;
    if (!channels[c].Unit.empty()) text += "(" + channels[c].Unit + ")";
    text += ",";
  }
  text += "\r\n";
  const double period = channels.empty() ? 0.0 : channels[0].SamplePeriod;
  for (int i = 0; i < effective.NrOfSamples; ++i) {
    text += sltext::FormatGeneral(firstSampleTime + i * period) + ",";
    for (size_t c = 0; c < channels.size(); ++c) {
      if (!IsOn(effective, c)) continue;
      if (i < channels[c].Count()) text += sltext::FormatGeneral(channels[c].GetValue(i));
      text += ",";
    }
    text += "\r\n";
  }
  return text;
}
