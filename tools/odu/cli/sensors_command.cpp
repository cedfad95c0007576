// `odu sensors`: the six calibration records.
#include <cmath>
#include <iostream>
#include <nlohmann/json.hpp>
#include <vector>

#include "command_runs.h"
#include "command_support.h"
#include "failure.h"
#include "input_files.h"
#include "records.h"

namespace odu {

namespace {

void ShowSensors(const GlobalOptions& g, const OduSensor sensors[6]) {
  if (g.json)
    PrintJson(g, SensorsJson(sensors));
  else
    PrintSensors(std::cout, sensors);
}

// Writes the records and answers with what the unit then holds.
void WriteSensors(const GlobalOptions& g, int32_t handle, OduSensor sensors[6],
                  const std::string& doing) {
  // Checksums are renewed here, after the last edit, so callers may change fields freely without
  // touching the sums.
  for (int i = 0; i < 6; ++i) odu_SetSensorSum(&sensors[i]);
  Check(odu_SetSensor(handle, sensors), doing);
  // The answer is read into a fresh array, so it shows the unit's own records and not the ones
  // just sent.
  OduSensor now[6] = {};
  ReadSensors(handle, now, false);
  ShowSensors(g, now);
}

// The first NaN or infinity ends the check with its option's name in the message; an empty list
// passes.
void RequireFinite(
    std::initializer_list<std::pair<const char*, float>> values) {
  for (const auto& [name, v] : values)
    if (!std::isfinite(v))
      throw UsageError(std::string(name) + " must be a finite number, not " +
                       FormatFloat(v));
}

}  // namespace

void RunSensorsGet(const GlobalOptions& g, const std::string& output) {
  // Tested before the session opens, so a bad path costs no traffic with the unit.
  if (!output.empty()) CheckWritable(output);
  Unit unit(g);
  OduSensor sensors[6] = {};
  ReadSensors(unit.handle(), sensors, false);
  if (output.empty()) {
    ShowSensors(g, sensors);
    return;
  }
  // A file is always JSON: what `sensors set --file` and `convert` read.
  Output out(output);
  out.stream() << DumpJson(SensorsJson(sensors), true) << '\n';
  out.Close();
}

void RunSensorsSet(const GlobalOptions& g, const SensorEdit& edit) {
  const bool fields = edit.rangeLow || edit.rangeHigh || edit.offset ||
                      edit.gain || edit.zeroCode;
  // Exactly one source is allowed. With neither, both sides are true; with both, both sides are
  // false; either way they are equal and the command is refused.
  if (edit.file.empty() == !fields)
    throw UsageError(
        "give either --file FILE or --channel N with the fields to change");
  if (fields && !edit.channel)
    throw UsageError("--channel N names the record whose fields change");
  // An option not given stands in as 0, which is finite and so passes.
  RequireFinite({{"--range-low", edit.rangeLow.value_or(0)},
                 {"--range-high", edit.rangeHigh.value_or(0)},
                 {"--offset", edit.offset.value_or(0)},
                 {"--gain", edit.gain.value_or(0)}});
  OduSensor sensors[6] = {};
  if (!edit.file.empty()) {
    // The file is parsed before the question and the session, so malformed JSON leaves the unit
    // untouched.
    try {
      SensorsFromJson(Json::parse(ReadBoundedInput(edit.file, kSmallFileBytes,
                                                   "the calibration file")),
                      sensors);
    } catch (const Json::exception& e) {
      throw UsageError(edit.file + " is not JSON: " + e.what());
    }
  }
  Confirm(g, "sensors set",
          fields ? "overwrites calibration record " +
                       std::to_string(*edit.channel) + " on the unit"
                 : "overwrites the unit's six calibration records");
  Unit unit(g);
  if (fields) {
    // odu_SetSensor takes all six records, so a change to one field starts from what the unit
    // holds: the other records and the fields not named go back with their values unchanged.
    ReadSensors(unit.handle(), sensors, false);
    // The channel is used directly as an index and must be 0 to 5.
    OduSensor& s = sensors[*edit.channel];
    if (edit.rangeLow) s.rangeLow = *edit.rangeLow;
    if (edit.rangeHigh) s.rangeHigh = *edit.rangeHigh;
    if (edit.offset) s.offset = *edit.offset;
    if (edit.gain) s.gain = *edit.gain;
    if (edit.zeroCode) s.zeroCode = *edit.zeroCode;
  }
  WriteSensors(g, unit.handle(), sensors, "writing the calibration");
}

void RunSensorsDefault(const GlobalOptions& g, std::optional<int> channel) {
  Confirm(g, "sensors default",
          channel ? "replaces calibration record " + std::to_string(*channel) +
                        " with the factory record"
                  : "replaces all six calibration records with the factory "
                    "records");
  Unit unit(g);
  // With one channel, the other five records go back as read, so a bad checksum must stop the
  // command: WriteSensors would otherwise seal the damaged record with a valid sum.
  OduSensor sensors[6] = {};
  // Resetting every record is how a unit with a broken one is mended.
  ReadSensors(unit.handle(), sensors, !channel);
  for (int i = 0; i < 6; ++i)
    if (!channel || *channel == i)
      Check(odu_GetDefaultSensor(static_cast<uint32_t>(i), sensors),
            "computing the default record");
  WriteSensors(g, unit.handle(), sensors, "writing the calibration");
}

void RunSensorsAdjust(const GlobalOptions& g, int channel,
                      const std::vector<float>& values, bool dryRun) {
  // Channel 1 takes five values, channel 5 two and the rest four, so for channel 0 a list of three
  // is refused.
  const size_t needed = channel == 1 ? 5 : channel == 5 ? 2 : 4;
  if (values.size() != needed)
    throw UsageError("channel " + std::to_string(channel) + " takes " +
                     std::to_string(needed) + " values, not " +
                     std::to_string(values.size()));
  for (float v : values) RequireFinite({{"each value", v}});
  if (channel != 5 && values[0] == values[1])
    throw UsageError("X1 and X2 are both " + FormatFloat(values[0]) +
                     ": a fit needs two different readings");
  // The fit depends on the values alone: tried on factory records first,
  // a result that is no number is refused before anything is sent.
  OduSensor trial[6] = {};
  for (uint32_t i = 0; i < 6; ++i) odu_GetDefaultSensor(i, trial);
  // odu_AdjustSensor gets a writable pointer, so each fit works on its own copy and the given
  // values stay intact for the second one.
  std::vector<float> copy = values;
  Check(odu_AdjustSensor(static_cast<uint32_t>(channel), trial, copy.data()),
        "fitting the adjustment");
  if (!std::isfinite(trial[channel].gain) ||
      !std::isfinite(trial[channel].offset))
    throw UsageError("these values give gain " +
                     FormatFloat(trial[channel].gain) + " and offset " +
                     FormatFloat(trial[channel].offset) +
                     ", not finite numbers; nothing was written");
  if (!dryRun)
    Confirm(g, "sensors adjust",
            "writes a new calibration of channel " + std::to_string(channel));
  // A dry run still opens the unit, because the shown result includes the records it holds now. It
  // skips only the question and the write.
  Unit unit(g);
  OduSensor sensors[6] = {};
  ReadSensors(unit.handle(), sensors, false);
  copy = values;
  Check(odu_AdjustSensor(static_cast<uint32_t>(channel), sensors, copy.data()),
        "fitting the adjustment");
  if (dryRun)
    ShowSensors(g, sensors);
  else
    WriteSensors(
        g, unit.handle(), sensors,
        "writing the calibration of channel " + std::to_string(channel));
}

}  // namespace odu
