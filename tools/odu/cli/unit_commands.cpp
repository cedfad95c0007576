/*
 * Carries out the commands that read or change one unit: status, measurement, calibration records,
 * user text and firmware, besides printing the version. Arguments and input files are examined
 * first, so wrong ones end a command before a session opens. Commands that overwrite calibration
 * or firmware then ask for confirmation, and only after that does a Unit supply the handle for the
 * library calls. Calibration and text are read back after writing, and the result goes out as JSON
 * or plain text. Firmware calls report their progress through a window object whose callback
 * drives a bar on the terminal.
 */
#include <cmath>
#include <iostream>

#include "command_runs.h"
#include "command_support.h"
#include "failure.h"
#include "format.h"
#include "image_diagnosis.h"
#include "message_window.h"
#include "progress_bar.h"
#include "records.h"
#include "terminal.h"

namespace odu {

namespace {

// In bytes; the text buffers add one more for a closing zero.
constexpr size_t kUserTextSize = 7168;
// Any number serves: the tool's own progress "window" sees only its own.
constexpr uint32_t kProgressMessage = 0x0401;

// Reads the six records; a record whose checksum does not match ends the
// read with 13, which `tolerateBadSum` accepts (what was read stays).
void ReadSensors(int32_t handle, OduSensor sensors[6], bool tolerateBadSum) {
  uint32_t r = odu_GetSensor(handle, sensors);
  // The warning goes to stderr, so JSON on stdout stays parseable. Any other failure, or a bad sum
  // that is not tolerated, goes to Check.
  if (r == ODU_ERROR_INVALID_DATA && tolerateBadSum) {
    std::cerr << "odu: the unit holds a calibration record with a bad "
                 "checksum\n";
    return;
  }
  Check(r, "reading the calibration");
}

void ShowSensors(const GlobalOptions& g, const OduSensor sensors[6]) {
  if (g.json)
    PrintJson(g, SensorsJson(sensors));
  else
    PrintSensors(std::cout, sensors);
}

// Writes the records and answers with what the unit then holds.
void WriteSensors(const GlobalOptions& g, int32_t handle, OduSensor sensors[6],
                  const std::string& doing) {
  // Fields may have been edited since the records were read, so each sum is made anew just before
  // sending.
  for (int i = 0; i < 6; ++i) odu_SetSensorSum(&sensors[i]);
  Check(odu_SetSensor(handle, sensors), doing);
  OduSensor now[6] = {};
  ReadSensors(handle, now, false);
  ShowSensors(g, now);
}

// Turns the library's window messages into bar updates. Proc is static so that its address can be
// handed over as a plain function; the object travels as the context pointer and must live as long
// as the window.
struct FirmwareProgress {
  explicit FirmwareProgress(std::string label) : bar(std::move(label)) {}
  ProgressBar bar;

  static void Proc(void* context, uint32_t message, uintptr_t wParam,
                   intptr_t lParam) {
    auto* self = static_cast<FirmwareProgress*>(context);
    if (message != kProgressMessage) return;
    // Range bounds share one 32-bit value, the lower in the low half and the upper in the high
    // half: 0x00640000 gives 0 to 100.
    const uint32_t l = static_cast<uint32_t>(lParam);
    if (wParam == 1) {
      const int low = static_cast<int>(l & 0xFFFF);
      const int high = static_cast<int>(l >> 16);
      // An empty range closes the dialogue; the caller completes the bar
      // once the call has succeeded.
      if (low != 0 || high != 0) self->bar.SetRange(low, high);
    } else {
      // A wParam other than 1 is a position. The low 16 bits are read as signed, so 0xFFFF becomes
      // -1 and not 65535.
      self->bar.SetPosition(static_cast<int16_t>(l & 0xFFFF));
    }
  }
};

// A progress window for the library while it lives; none when stderr is no
// terminal (then the default fill also skips its two minutes of waiting).
class ProgressWindow {
 public:
  // The window keeps the address of progress_, so this object must stay where it is and not be
  // copied or moved while the window is open.
  explicit ProgressWindow(std::string label) : progress_(std::move(label)) {
    if (StderrIsTerminal())
      window_ = OpenProgressWindow(&FirmwareProgress::Proc, &progress_);
  }
  // Runs on an exception too, so a failed library call still closes the window, and does so while
  // progress_ is alive, as members go after the destructor body.
  ~ProgressWindow() {
    if (window_) CloseProgressWindow(window_);
  }
  HWND get() const { return window_; }
  // The library closes its range with an empty one; the bar then stands
  // where the work ended, which is all of it.
  void Done() { progress_.bar.Complete(); }

 private:
  FirmwareProgress progress_;
  HWND window_ = nullptr;
};

void RequireFinite(
    std::initializer_list<std::pair<const char*, float>> values) {
  for (const auto& [name, v] : values)
    if (!std::isfinite(v))
      throw UsageError(std::string(name) + " must be a finite number, not " +
                       FormatFloat(v));
}

}  // namespace

void RunStatus(const GlobalOptions& g) {
  Unit unit(g);
  const OduStatus s = ReadStatus(unit.handle());
  ShowFields(g, StatusFields(s, g.showSecrets));
}

void RunMeasure(const GlobalOptions& g, bool raw) {
  Unit unit(g);
  std::vector<LogRow> rows(1);
  Check(odu_MeasurePHD(unit.handle(), &rows[0].raw), "measuring");
  // Raw readings need no calibration, so that read is skipped. MeasurementJson and
  // PrintMeasurement get the inverted flag, as the row then has nothing converted to show.
  if (!raw) {
    OduSensor sensors[6] = {};
    ReadSensors(unit.handle(), sensors, false);
    ConvertRows(rows, sensors);
  }
  if (g.json)
    PrintJson(g, MeasurementJson(rows[0], !raw));
  else
    PrintMeasurement(std::cout, rows[0], !raw);
}

void RunSensorsGet(const GlobalOptions& g, const std::string& output) {
  // An unwritable path ends the command here, before the unit is contacted; Output is made only
  // after the records were read.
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
  // True when file and field options are both present or both absent: a file with --gain compares
  // false with false and is refused.
  if (edit.file.empty() == !fields)
    throw UsageError(
        "give either --file FILE or --channel N with the fields to change");
  if (fields && !edit.channel)
    throw UsageError("--channel N names the record whose fields change");
  RequireFinite({{"--range-low", edit.rangeLow.value_or(0)},
                 {"--range-high", edit.rangeHigh.value_or(0)},
                 {"--offset", edit.offset.value_or(0)},
                 {"--gain", edit.gain.value_or(0)}});
  OduSensor sensors[6] = {};
  // A file replaces all six records, so the unit's own are not read first; changing fields does
  // need that read, further down.
  if (!edit.file.empty()) {
    try {
      SensorsFromJson(Json::parse(ReadWholeFile(edit.file)), sensors);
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
    ReadSensors(unit.handle(), sensors, false);
    // An index into six records, so the channel must be 0 to 5. Fields without an option keep the
    // value read from the unit.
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
  // Only a full reset tolerates a bad checksum, because it replaces what was read. With one
  // channel the others are written back, and new sums would hide the damage.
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
  // The count is settled here, before values[0] and values[1] are used: five for channel 1, two
  // for channel 5, four otherwise.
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
  // Copied because the library gets a pointer it may write through; the second fit, on the unit's
  // records, starts from the same values again.
  std::vector<float> copy = values;
  Check(odu_AdjustSensor(static_cast<uint32_t>(channel), trial, copy.data()),
        "fitting the adjustment");
  if (!std::isfinite(trial[channel].gain) ||
      !std::isfinite(trial[channel].offset))
    throw UsageError("these values give gain " +
                     FormatFloat(trial[channel].gain) + " and offset " +
                     FormatFloat(trial[channel].offset) +
                     ", not finite numbers; nothing was written");
  // Without a write there is nothing to confirm, yet the unit is still read so that the fit shows
  // among its current records.
  if (!dryRun)
    Confirm(g, "sensors adjust",
            "writes a new calibration of channel " + std::to_string(channel));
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

void RunTextGet(const GlobalOptions& g, const std::string& output) {
  if (!output.empty()) CheckWritable(output);
  Unit unit(g);
  // One byte beyond the size passed to the library stays zero, so a text of the full 7168 bytes
  // still ends.
  std::vector<char> buffer(kUserTextSize + 1, '\0');
  Check(odu_GetUserText(unit.handle(), buffer.data(),
                        static_cast<int32_t>(kUserTextSize)),
        "reading the user text");
  const std::string text = FixedField(buffer.data(), kUserTextSize);
  // Plain text goes to a file unchanged, but on stdout gets a newline if it lacks one; JSON is
  // also set out for reading when stdout is a terminal.
  Output out(output);
  if (g.json)
    out.stream() << DumpJson({{"text", text}},
                             g.pretty || (!out.ToFile() && StdoutIsTerminal()))
                 << '\n';
  else if (out.ToFile())
    out.stream() << text;
  else
    out.stream() << text << (text.empty() || text.back() != '\n' ? "\n" : "");
  out.Close();
}

void RunTextSet(const GlobalOptions& g, const std::optional<std::string>& text,
                const std::string& file) {
  if (text.has_value() == !file.empty())
    throw UsageError("give the text or --file FILE, not both");
  const std::string value = text ? *text : ReadWholeFile(file);
  // Measured in bytes: 3000 characters of three bytes each make 9000 and are refused.
  if (value.size() > kUserTextSize)
    throw UsageError("the unit holds at most 7168 bytes of text, not " +
                     std::to_string(value.size()) + " bytes (" +
                     std::to_string(CountCharacters(value)) + " characters)");
  if (value.find('\0') != std::string::npos)
    throw UsageError("the text holds a zero byte, which would end it there");
  Unit unit(g);
  Check(odu_SetUserText(unit.handle(), value.c_str()), "writing the text");
  std::vector<char> buffer(kUserTextSize + 1, '\0');
  Check(odu_GetUserText(unit.handle(), buffer.data(),
                        static_cast<int32_t>(kUserTextSize)),
        "reading the user text back");
  if (FixedField(buffer.data(), kUserTextSize) != value)
    throw ToolError("text set did not take: the unit holds another text");
  if (g.json)
    PrintJson(g, {{"text", value},
                  {"characters", CountCharacters(value)},
                  {"bytes", value.size()}});
  else
    std::cout << "user text set (" << CountCharacters(value)
              << " characters)\n";
}

// One rule for the files a command reads: missing or unreadable is a
// usage error, before anything is sent.
void RequireReadable(const std::string& file) { (void)ReadWholeFile(file); }

void RunFirmwareCheck(const GlobalOptions& g, const std::string& file) {
  RequireReadable(file);
  int32_t first = 0, second = 0;
  // DiagnoseImage is asked only for invalid data; for other results, or when it finds no cause,
  // the message goes without the part in parentheses.
  const uint32_t r = odu_CheckFirmwareFile(file.c_str(), &first, &second);
  const std::string broken =
      r == ODU_ERROR_INVALID_DATA ? DiagnoseImage(file) : "";
  Check(r, "checking the image " + file +
               (broken.empty() ? "" : " (" + broken + ")"));
  // Two words of ten characters, a space and the closing zero take 22 bytes.
  char words[64];
  std::snprintf(words, sizeof words, "0x%08x 0x%08x",
                static_cast<uint32_t>(first), static_cast<uint32_t>(second));
  if (g.json)
    PrintJson(g, {{"file", file},
                  {"valid", true},
                  {"word38", static_cast<uint32_t>(first)},
                  {"word4", static_cast<uint32_t>(second)}});
  else
    std::cout << file << ": valid image (header words 38 and 4: " << words
              << ")\n";
}

void RunFirmwareUpdate(const GlobalOptions& g, const std::string& file) {
  // The library reads a file named exactly "*" as the request to fill the
  // unit's memory with defaults.
  if (file == "*")
    throw UsageError(
        "a file named * would fill the unit with defaults instead; name it "
        "./* (or use firmware fill-defaults)");
  // A missing or broken image is found before the unit is asked anything.
  RequireReadable(file);
  int32_t first = 0, second = 0;
  const uint32_t check = odu_CheckFirmwareFile(file.c_str(), &first, &second);
  // A bad image is reported as a usage error, ahead of the question, so the user is not asked to
  // confirm an install that cannot go on.
  if (check != 0) {
    const std::string broken =
        check == ODU_ERROR_INVALID_DATA ? DiagnoseImage(file) : "";
    throw UsageError("the image " + file + " fails its check" +
                     (broken.empty() ? "" : " (" + broken + ")") + ": " +
                     DescribeResult(check));
  }
  Confirm(g, "firmware update", "installs " + file + " as the unit's firmware");
  Unit unit(g);
  // Declared after the unit, so it is destroyed first: the window closes while the unit object
  // still exists.
  ProgressWindow window("installing firmware");
  Check(odu_UpdateFirmware(unit.handle(), file.c_str(), window.get(),
                           kProgressMessage),
        "installing the firmware " + file);
  // Reached only when the call succeeded; after a failure the bar is not filled up to its end.
  window.Done();
  if (g.json)
    PrintJson(g, {{"installed", file}});
  else
    std::cout << "firmware installed from " << file << '\n';
}

void RunFirmwareFill(const GlobalOptions& g) {
  Confirm(g, "firmware fill-defaults",
          "resets the unit and fills its memory (calibration, user text) with "
          "defaults");
  Unit unit(g);
  ProgressWindow window("unit resets and fills its memory with defaults");
  // The asterisk that RunFirmwareUpdate refuses as a file name is passed here on purpose.
  Check(odu_UpdateFirmware(unit.handle(), "*", window.get(), kProgressMessage),
        "filling the memory with defaults");
  window.Done();
  if (g.json)
    PrintJson(g, {{"filledWithDefaults", true}});
  else
    std::cout << "memory filled with defaults\n";
}

// Needs no unit. The buffer starts as zeros, so it prints as empty text if the library writes
// nothing.
void RunVersion(const GlobalOptions& g) {
  char text[256] = {};
  odu_GetDllVersion(text, sizeof text);
  if (g.json)
    PrintJson(g, {{"tool", ODU_TOOL_VERSION}, {"library", text}});
  else
    std::cout << "odu " << ODU_TOOL_VERSION << "\nlibrary: " << text << '\n';
}

}  // namespace odu
