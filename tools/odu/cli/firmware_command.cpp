// `odu firmware`: check an image, install it, fill the memory with
// defaults.
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "command_runs.h"
#include "command_support.h"
#include "failure.h"
#include "image_diagnosis.h"
#include "input_files.h"
#include "message_window.h"
#include "progress_bar.h"
#include "terminal.h"

namespace odu {

namespace {

// Any number serves: the tool's own progress "window" sees only its own.
constexpr uint32_t kProgressMessage = 0x0401;

struct FirmwareProgress {
  explicit FirmwareProgress(std::string label) : bar(std::move(label)) {}
  ProgressBar bar;

  static void Proc(void* context, uint32_t message, uintptr_t wParam,
                   intptr_t lParam) {
    auto* self = static_cast<FirmwareProgress*>(context);
    if (message != kProgressMessage) return;
    const uint32_t l = static_cast<uint32_t>(lParam);
    if (wParam == 1) {
      const int low = static_cast<int>(l & 0xFFFF);
      const int high = static_cast<int>(l >> 16);
      // An empty range closes the dialogue; the caller completes the bar
      // once the call has succeeded.
      if (low != 0 || high != 0) self->bar.SetRange(low, high);
    } else {
      self->bar.SetPosition(static_cast<int16_t>(l & 0xFFFF));
    }
  }
};

// A progress window for the library while it lives; none when stderr is no
// terminal (then the default fill also skips its two minutes of waiting).
class ProgressWindow {
 public:
  explicit ProgressWindow(std::string label) : progress_(std::move(label)) {
    if (StderrIsTerminal())
      window_ = OpenProgressWindow(&FirmwareProgress::Proc, &progress_);
  }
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

// One rule for the files a command reads: missing, unreadable or larger
// than an image can be is a usage error, before anything is sent.
void RequireReadable(const std::string& file) {
  (void)ReadBoundedInput(file, kImageFileBytes, "the image");
}

}  // namespace

void RunFirmwareCheck(const GlobalOptions& g, const std::string& file) {
  RequireReadable(file);
  int32_t first = 0, second = 0;
  const uint32_t r = odu_CheckFirmwareFile(file.c_str(), &first, &second);
  const std::string broken =
      r == ODU_ERROR_INVALID_DATA ? DiagnoseImage(file) : "";
  Check(r, "checking the image " + file +
               (broken.empty() ? "" : " (" + broken + ")"));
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
  if (check != 0) {
    const std::string broken =
        check == ODU_ERROR_INVALID_DATA ? DiagnoseImage(file) : "";
    throw UsageError("the image " + file + " fails its check" +
                     (broken.empty() ? "" : " (" + broken + ")") + ": " +
                     DescribeResult(check));
  }
  Confirm(g, "firmware update", "installs " + file + " as the unit's firmware");
  Unit unit(g);
  ProgressWindow window("installing firmware");
  Check(odu_UpdateFirmware(unit.handle(), file.c_str(), window.get(),
                           kProgressMessage),
        "installing the firmware " + file);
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
  Check(odu_UpdateFirmware(unit.handle(), "*", window.get(), kProgressMessage),
        "filling the memory with defaults");
  window.Done();
  if (g.json)
    PrintJson(g, {{"filledWithDefaults", true}});
  else
    std::cout << "memory filled with defaults\n";
}

}  // namespace odu
