#include "log_download.h"

#include <chrono>
#include <filesystem>
#include <fstream>

#include "failure.h"
#include "input_files.h"
#include "json_number.h"
#include "progress_bar.h"

namespace odu {

namespace {

constexpr int64_t kRing = LogRingSize;

uint32_t Slot(int64_t value) {
  return static_cast<uint32_t>(((value % kRing) + kRing) % kRing);
}

// Marks ring elements that no reply has filled: a real record never carries
// the invalid-time marker together with six missing codes of all ones.
const OduPhdRecord kUnfilled = {
    ODU_TIME_INVALID, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}};

bool Unfilled(const OduPhdRecord& r) {
  if (r.time != kUnfilled.time) return false;
  for (uint16_t c : r.code)
    if (c != 0xFFFF) return false;
  return true;
}

}  // namespace

bool RingHolds(int32_t tail, int32_t count, uint32_t slot) {
  if (count <= 0) return false;
  const int64_t held = std::min<int64_t>(count, kRing);
  return Slot(static_cast<int64_t>(slot) - tail) < held;
}

RingSpan SpanAfter(int32_t tail, int32_t count, const LogState& last,
                   std::optional<int32_t> timeInLastSlot) {
  const int64_t held = std::clamp<int64_t>(count, 0, kRing);
  const uint32_t first = Slot(tail);
  if (held == 0) return {first, 0};
  const uint32_t newest = Slot(first + held - 1);
  // The slot is still in the ring and still holds the record the last run
  // ended with: everything after it is new. Otherwise the ring has moved
  // past it (or the unit was cleared) and every record held is new.
  if (RingHolds(tail, count, last.slot) && timeInLastSlot &&
      *timeInLastSlot == last.time) {
    return {Slot(last.slot + 1),
            Slot(static_cast<int64_t>(newest) - last.slot)};
  }
  return {first, static_cast<uint32_t>(held)};
}

std::optional<LogState> LoadLogState(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error) && !error) return std::nullopt;
  const std::string text =
      ReadBoundedFile(path, kStateFileBytes, "the state file");
  try {
    const Json j = Json::parse(text);
    LogState state;
    state.unit = j.at("unit").get<std::string>();
    state.slot = JsonNumber<uint32_t>(j, "slot");
    state.time = JsonNumber<int32_t>(j, "time");
    if (state.slot >= LogRingSize) throw UsageError("slot out of range");
    return state;
  } catch (const std::exception& e) {
    throw UsageError("the state file " + path +
                     " is not one that odu log --new wrote: " + e.what());
  }
}

void SaveLogState(const std::string& path, const LogState& state) {
  // A new file renamed over the old one: a run cut short keeps the previous
  // state, so its records are fetched again rather than lost.
  const std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << DumpJson({{"unit", state.unit},
                     {"slot", state.slot},
                     {"time", state.time},
                     {"timeText", TimeJson(state.time)}})
        << '\n';
    out.close();
    if (!out) throw ToolError("cannot write the state file " + temporary);
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error)
    throw ToolError("cannot replace the state file " + path + ": " +
                    error.message());
}

std::optional<int32_t> ReadSlotTime(int32_t handle, uint32_t slot) {
  std::vector<OduPhdRecord> ring(LogRingSize, kUnfilled);
  Check(odu_GetPHD(handle, ring.data(), slot, 1), "reading the log");
  if (Unfilled(ring[slot])) return std::nullopt;
  return ring[slot].time;
}

RingSpan IncrementalSpan(int32_t handle, const OduStatus& status,
                         const std::optional<LogState>& last, bool* lost) {
  const int32_t held = std::clamp<int32_t>(status.count, 0, LogRingSize);
  *lost = false;
  if (!last) return {Slot(status.tail), static_cast<uint32_t>(held)};
  std::optional<int32_t> found;
  if (RingHolds(status.tail, held, last->slot))
    found = ReadSlotTime(handle, last->slot);
  *lost = !(found && *found == last->time);
  return SpanAfter(status.tail, held, *last, found);
}

uint32_t NextChunk(uint32_t chunk, double secondsTaken) {
  // About half a second a request: the bar moves at least once a second on
  // a 38400-baud line, and the network, where a request of thousands of
  // records takes milliseconds, gets the largest chunks.
  constexpr double kTarget = 0.5;
  const double rate = chunk / std::max(secondsTaken, 1e-6);
  return static_cast<uint32_t>(
      std::clamp(rate * kTarget, double{kMinChunk}, double{kMaxChunk}));
}

DownloadedRing::DownloadedRing(RingSpan span)
    : ring_(LogRingSize, kUnfilled), span_(span) {}

size_t DownloadedRing::Count() const {
  size_t n = 0;
  ForEach([&n](uint32_t, const OduPhdRecord&) { ++n; });
  return n;
}

std::optional<LogState> DownloadedRing::Newest(const std::string& unit) const {
  std::optional<LogState> newest;
  ForEach([&](uint32_t slot, const OduPhdRecord& r) {
    newest = LogState{unit, slot, r.time};
  });
  return newest;
}

DownloadedRing DownloadRing(int32_t handle, RingSpan span, uint32_t chunk,
                            bool showProgress) {
  DownloadedRing ring(span);
  std::optional<ProgressBar> progress;
  if (showProgress) progress.emplace("log", "records");
  if (progress) progress->SetRange(0, span.count);
  uint32_t size = chunk > 0 ? chunk : kMinChunk;
  for (uint32_t done = 0; done < span.count;) {
    const uint32_t n = std::min(size, span.count - done);
    const auto started = std::chrono::steady_clock::now();
    Check(odu_GetPHD(handle, ring.data(), Slot(int64_t{span.start} + done), n),
          "reading the log");
    done += n;
    if (progress) progress->SetPosition(done);
    if (chunk == 0)
      size = NextChunk(n, std::chrono::duration<double>(
                              std::chrono::steady_clock::now() - started)
                              .count());
  }
  if (progress) progress->Complete();
  return ring;
}

std::vector<LogRow> RowsOf(const DownloadedRing& ring) {
  std::vector<LogRow> rows;
  rows.reserve(ring.span().count);
  ring.ForEach([&rows](uint32_t slot, const OduPhdRecord& record) {
    LogRow row;
    row.slot = slot;
    row.raw = record;
    rows.push_back(row);
  });
  return rows;
}

std::vector<LogRow> DownloadSpan(int32_t handle, RingSpan span, uint32_t chunk,
                                 bool showProgress) {
  return RowsOf(DownloadRing(handle, span, chunk, showProgress));
}

}  // namespace odu
