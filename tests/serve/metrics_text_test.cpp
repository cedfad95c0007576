// The /metrics page's text from what the database holds of each unit:
// whole pages compared, so that a family's HELP and TYPE, its order and
// every escape show.
#include <gtest/gtest.h>

#include "serve/metrics.h"

namespace odu::serve {
namespace {

// Feeds hand-made facts about units to MetricsText and compares the whole text that comes back.
// The list of names decides which units appear, and the facts, looked up by name, decide which
// families they have samples in. The heads below are shared because up and stored are printed for
// each listed unit, known or not, while the other families show only where a value exists.
const char kUpHead[] =
    "# HELP odu_unit_up 1 when the collector's last visit to the unit "
    "succeeded, else 0.\n# TYPE odu_unit_up gauge\n";
const char kStoredHead[] =
    "# HELP odu_records_stored_total Records the collector stored from the "
    "unit.\n# TYPE odu_records_stored_total counter\n";

// A unit with all its facts set, so that no family is left out. The duration 1.2345 comes out as
// 1.234 on the page, with three decimals.
UnitFacts Measuring() {
  UnitFacts u;
  u.up = true;
  u.visitS = 1.2345;
  u.measuring = true;
  u.clockOffsetS = -4;
  u.lastRecordTime = 1700000000;
  // Channel values are text and reach the page unchanged: 21.50 keeps its last zero.
  u.values = {{"temperature_C", "21.50"}, {"relative_code", "7"}};
  u.recordsStored = 3000;
  return u;
}

// The expected pages also fix the order of the families: up, measuring, last record, channels,
// stored, duration, drift. A family without any sample loses its HELP and TYPE lines too, so no
// units give an empty page.
TEST(MetricsText, OneSamplePerUnitOfEachFamilyThatHasAValue) {
  UnitFacts failed;  // visited, refused: no status, no record
  failed.up = false;
  const struct {
    const char* what;
    std::vector<std::string> units;
    // May lack a listed unit, which then counts as down with 0 records, or hold an unlisted one,
    // which must not appear.
    std::map<std::string, UnitFacts> facts;
    std::string page;
  } cases[] = {
      {"no unit at all", {}, {}, ""},
      {"a unit the database has never seen",
       {"new"},
       {},
       std::string(kUpHead) + "odu_unit_up{unit=\"new\"} 0\n" + kStoredHead +
           "odu_records_stored_total{unit=\"new\"} 0\n"},
      {"a unit without records, and one of the database not in the units",
       {"gone"},
       {{"gone", failed}, {"other", Measuring()}},
       std::string(kUpHead) + "odu_unit_up{unit=\"gone\"} 0\n" + kStoredHead +
           "odu_records_stored_total{unit=\"gone\"} 0\n"},
      {"every family, HELP and TYPE once for two units",
       {"a", "b"},
       {{"a", Measuring()}, {"b", failed}},
       std::string(kUpHead) +
           "odu_unit_up{unit=\"a\"} 1\n"
           "odu_unit_up{unit=\"b\"} 0\n"
           "# HELP odu_unit_measuring 1 when the unit was measuring at the "
           "last status the collector stored, else 0.\n"
           "# TYPE odu_unit_measuring gauge\n"
           "odu_unit_measuring{unit=\"a\"} 1\n"
           "# HELP odu_last_record_timestamp_seconds Time of the newest "
           "stored record, by the unit's clock, in seconds since 1970.\n"
           "# TYPE odu_last_record_timestamp_seconds gauge\n"
           "odu_last_record_timestamp_seconds{unit=\"a\"} 1700000000\n"
           "# HELP odu_channel_value The newest stored record's converted "
           "values; channel is the column of odu log --converted.\n"
           "# TYPE odu_channel_value gauge\n"
           "odu_channel_value{unit=\"a\",channel=\"temperature_C\"} 21.50\n"
           "odu_channel_value{unit=\"a\",channel=\"relative_code\"} 7\n" +
           kStoredHead +
           "odu_records_stored_total{unit=\"a\"} 3000\n"
           "odu_records_stored_total{unit=\"b\"} 0\n"
           "# HELP odu_visit_duration_seconds Duration of the collector's "
           "last visit to the unit.\n"
           "# TYPE odu_visit_duration_seconds gauge\n"
           "odu_visit_duration_seconds{unit=\"a\"} 1.234\n"
           "# HELP odu_clock_drift_seconds The unit's clock minus the "
           "host's at the last status stored.\n"
           "# TYPE odu_clock_drift_seconds gauge\n"
           "odu_clock_drift_seconds{unit=\"a\"} -4\n"},
      {"a name with a quote, a backslash and a line end",
       {"say \"hi\"\\\n"},
       {},
       std::string(kUpHead) +
           "odu_unit_up{unit=\"say \\\"hi\\\"\\\\\\n\"} 0\n" + kStoredHead +
           "odu_records_stored_total{unit=\"say \\\"hi\\\"\\\\\\n\"} 0\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MetricsText(c.units, c.facts), c.page) << c.what;
}

// HELP escapes a backslash and a line end but leaves quotes alone.
TEST(MetricsText, HelpKeepsQuotesAndEscapesTheRest) {
  // This overload takes the families themselves. A sample with no labels is printed without
  // braces, as "m 1".
  EXPECT_EQ(MetricsText({{"m", "gauge", "a \"b\" c\\d\ne", {{{}, "1"}}}}),
            "# HELP m a \"b\" c\\\\d\\ne\n# TYPE m gauge\nm 1\n");
}

}  // namespace
}  // namespace odu::serve
