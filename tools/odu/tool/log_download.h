// `odu log`: records out of the unit's ring, in chunks, and the incremental
// form that remembers where the last run stopped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records.h"
#include "rv4410.h"

namespace odu {

// Which ring slots to read. The ring holds `count` records from slot `tail`
// on, the newest at (tail + count - 1) mod LogRingSize.
struct RingSpan {
  uint32_t start = 0;
  uint32_t count = 0;
};

// Where the last incremental run stopped: the newest slot it delivered and
// that record's time (which tells whether the slot has been overwritten).
struct LogState {
  std::string unit;  // the unit's serial number
  uint32_t slot = 0;
  int32_t time = 0;
};

// The records logged after `last`, given the ring's tail and count and the
// time now found in the slot of `last` (nothing when the ring no longer
// holds that record: then everything in the ring is new).
RingSpan SpanAfter(int32_t tail, int32_t count, const LogState& last,
                   std::optional<int32_t> timeInLastSlot);
// Whether the ring of tail and count still holds the slot.
bool RingHolds(int32_t tail, int32_t count, uint32_t slot);

std::optional<LogState> LoadLogState(const std::string& path);
void SaveLogState(const std::string& path, const LogState& state);

// The time of the record in one slot; nothing when the unit sent none.
std::optional<int32_t> ReadSlotTime(int32_t handle, uint32_t slot);

// What an incremental run reads after `last` (everything held when there is
// none), given the unit's status; reads the time in the slot of `last` when
// the ring still holds it. `lost`: the ring no longer holds that record.
RingSpan IncrementalSpan(int32_t handle, const OduStatus& status,
                         const std::optional<LogState>& last, bool* lost);

// Chunk sizes of the adaptive download.
inline constexpr uint32_t kMinChunk = 50;
inline constexpr uint32_t kMaxChunk = 5000;
// The chunk after one of `chunk` records that took `secondsTaken`.
uint32_t NextChunk(uint32_t chunk, double secondsTaken);

// The ring array as the library filled it for a span: the records are read
// from it in place, not copied into rows.
class DownloadedRing {
 public:
  explicit DownloadedRing(RingSpan span);
  OduPhdRecord* data() { return ring_.data(); }
  RingSpan span() const { return span_; }
  // The slots of the span that the unit sent, in ring order: f(slot, record).
  template <class F>
  void ForEach(F f) const {
    uint32_t slot = span_.start % LogRingSize;
    for (uint32_t i = 0; i < span_.count; ++i) {
      if (Sent(ring_[slot])) f(slot, ring_[slot]);
      if (++slot == LogRingSize) slot = 0;
    }
  }
  // How many records the unit sent, and the newest of them.
  size_t Count() const;
  std::optional<LogState> Newest(const std::string& unit) const;

 private:
  // A real record never carries the invalid-time marker together with six
  // missing codes of all ones, which the array is filled with first.
  static bool Sent(const OduPhdRecord& r) {
    if (r.time != ODU_TIME_INVALID) return true;
    for (uint16_t c : r.code)
      if (c != 0xFFFF) return true;
    return false;
  }
  std::vector<OduPhdRecord> ring_;
  RingSpan span_;
};

// Reads the span in chunks of `chunk` records (0: adapting to the line's
// pace), with a progress bar unless told not to.
DownloadedRing DownloadRing(int32_t handle, RingSpan span, uint32_t chunk,
                            bool showProgress = true);
// The records sent as rows, in ring order.
std::vector<LogRow> RowsOf(const DownloadedRing& ring);
std::vector<LogRow> DownloadSpan(int32_t handle, RingSpan span, uint32_t chunk,
                                 bool showProgress = true);

}  // namespace odu
