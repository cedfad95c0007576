/*
 * Checks the text ConsoleTrace writes to its file: how sent and received bytes are gathered into
 * lines, and how secrets are replaced by stars. Each test starts a trace on a temporary file,
 * feeds it bytes in chosen portions, lets it go out of scope and only then reads the file back.
 * Splitting the portions at awkward places is the point of most inputs, since a secret, a Telnet
 * command or a line can arrive in several reads. The last test has several traces share one file
 * from different threads.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/trace.h"
#include "interface/library.h"

namespace rv4410 {
namespace {

namespace fs = std::filesystem;

// A fresh file name per test; removed afterwards.
class TraceFile {
 public:
  TraceFile() {
    // This is null outside a running test, so a TraceFile can't be a global object.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() /
            (std::string("rv4410_trace_") + info->name() + "_" +
             std::to_string(counter_++) + ".log");
    // The counter starts at 0 in every process, so a run that broke off can leave a file of the
    // same name. Its old lines would upset the comparisons, and its old mode the permission test.
    fs::remove(path_);
  }
  ~TraceFile() { fs::remove(path_); }
  std::string path() const { return path_.string(); }

  std::string Contents() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

  // The lines without their time and connection number.
  std::vector<std::string> Lines() const {
    static const std::regex prefix(
        R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z \[\d+\] )");
    std::vector<std::string> lines;
    std::istringstream in(Contents());
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      EXPECT_TRUE(std::regex_search(line, m, prefix)) << line;
      // The match only points into line, so the suffix has to be copied before the next getline
      // overwrites it.
      lines.push_back(m.suffix());
    }
    return lines;
  }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

struct Step {
  enum Kind { kSent, kReceived, kSecret } kind;
  std::string bytes;
};

struct TraceCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> lines;   // between "trace started" and "ended"
  std::vector<std::string> hidden;  // never anywhere in the file
};

// Masking must work on the gathered line, not on each read: "s3c" and "ret" arrive apart and still
// give one "****". A Telnet command inside a secret disappears under the same stars, while one
// outside it is shown as hex. Overlapping secrets merge: in "xabababcx", "abab" matches at 1 and 3
// and "bc" at 6, which together cover positions 1 to 7 and leave "x****x". A prompt has no line
// end, yet it must stand before the answer sent to it.
TEST(ConsoleTrace, WritesOneMaskedLinePerConsoleLine) {
  using S = Step;
  const TraceCase cases[] = {
      {"network login, echo of the password split across reads",
       {{S::kReceived,
         "\xff\xfd\x18\xff\xfb\x01"
         "banner\r\nmolva login: "},
        {S::kSent, "odu\n"},
        {S::kReceived, "odu\r\nPASSWORD\t: "},
        {S::kSecret, "s3cret"},
        {S::kSent, "s3cret\n"},
        {S::kReceived, "s3c"},
        {S::kReceived, "ret\r\n"},
        {S::kReceived, "\r\nODU> "}},
       {"< <FF FD 18 FF FB 01>banner", "< molva login: ", "> odu", "< odu",
        "< PASSWORD\t: ", "> ****", "< ****", "<", "< ODU> "},
       {"s3cret", "s3c"}},
      {"a password prompt does not make the next line sent a secret",
       {{S::kReceived, "Password: "},
        {S::kSent, "LOGOUT\n"},
        {S::kReceived, "LOGOUT\r\n(10%)\r\n"}},
       {"< Password: ", "> LOGOUT", "< LOGOUT", "< (10%)"},
       {}},
      {"the Password value of a status reply, the key split across reads",
       {{S::kSecret, "hunter 2"},
        {S::kReceived, "Model\t\t: RV44-10\r\nPassw"},
        {S::kReceived, "ord\t\t: hunter 2\r\n"},
        {S::kReceived, "echo hunter 2 again\r\n"}},
       {"< Model\t\t: RV44-10", "< Password\t\t: ****", "< echo **** again"},
       {"hunter"}},
      {"the argument of PASSWORD and its echo",
       {{S::kSecret, "n3w"},
        {S::kSent, "PASSWORD n3w\n"},
        {S::kReceived, "PASSWORD n3w\r\nODU> "}},
       {"> PASSWORD ****", "< PASSWORD ****", "< ODU> "},
       {"n3w"}},
      {"a serial line: text and line end sent apart, each echoed",
       {{S::kSent, "odu"},
        {S::kReceived, "odu"},
        {S::kSent, "\n"},
        {S::kReceived, "\r\n"}},
       {"> odu", "< odu"},
       {}},
      {"bytes outside printable ASCII appear as hex",
       {{S::kReceived,
         "a<b\x01\x02"
         "c\rd\t\xff\r\n"}},
       {"< a<3C>b<01 02>c<0D>d\t<FF>"},
       {}},
      {"the echo split by Telnet commands, and by reads inside one",
       {{S::kSecret, "s3cret"},
        {S::kReceived,
         "s3\xff\xf1"
         "cret\r\n"},
        {S::kReceived,
         "s\xff\xfb\x01"
         "3c\xff\xfa\x18\x01\xff"},
        {S::kReceived, "\xf0ret\r\n"},
        {S::kReceived,
         "a\xff\xff"
         "s3c\xff"},
        {S::kReceived, "\xf1ret\r\n"}},
       {"< ****", "< ****", "< a<FF FF>****"},
       {"cret"}},
      {"a secret that overlaps itself and another",
       {{S::kSecret, "abab"},
        {S::kSecret, "bc"},
        {S::kReceived, "xabababcx\r\n"}},
       {"< x****x"},
       {"ab", "bc"}},
  };
  for (const TraceCase& c : cases) {
    TraceFile file;
    {
      // The inner block destroys the trace before the file is read. Until then the closing "*
      // trace ended" is missing, and a last line without a line end, such as "ODU> ", may be too.
      ConsoleTrace trace(Library::Instance().traces());
      trace.Start(platform::SystemFiles(), file.path());
      for (const Step& step : c.steps) {
        if (step.kind == Step::kSent)
          trace.Sent(step.bytes.data(), step.bytes.size());
        else if (step.kind == Step::kReceived)
          trace.Received(step.bytes.data(), step.bytes.size());
        else
          trace.AddSecret(step.bytes);
      }
    }
    std::vector<std::string> expected = {"* trace started"};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    expected.push_back("* trace ended");
    EXPECT_EQ(file.Lines(), expected) << c.name;
    const std::string all = file.Contents();
    // Fragments such as "s3c" are searched for as well, because a half that came in a read of its
    // own could leak while the whole secret never appears.
    for (const std::string& secret : c.hidden)
      EXPECT_EQ(all.find(secret), std::string::npos)
          << c.name << ": " << secret;
  }
}

// A transcript holds what the unit said: only its owner may read it.
TEST(ConsoleTrace, ANewFileIsTheOwnersAlone) {
  TraceFile file;
  // With the mask cleared, the mode found is the one the trace asked for; a strict mask would hide
  // a file created too open. The mask belongs to the whole process, so it is put back.
  const mode_t saved = ::umask(0);
  {
    ConsoleTrace trace(Library::Instance().traces());
    trace.Start(platform::SystemFiles(), file.path());
  }
  ::umask(saved);
  struct stat info {};
  ASSERT_EQ(::stat(file.path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A piece holds at most 4096 characters, and the secret occupies positions 4090 to 4098, so a cut
// made before masking would write "topsec" in the first piece. Reads of 7 bytes split it too, into
// "topse" and "cret".
TEST(ConsoleTrace, ALineThatNeverEndsIsWrittenInPiecesWithoutLeakingASecret) {
  TraceFile file;
  const std::string secret = "topsecret";
  // The secret straddles the point where the first piece is cut.
  const std::string line =
      std::string(4090, 'x') + secret + std::string(9000, 'y') + "\r\n";
  {
    ConsoleTrace trace(Library::Instance().traces());
    trace.Start(platform::SystemFiles(), file.path());
    trace.AddSecret(secret);
    for (size_t i = 0; i < line.size(); i += 7)
      trace.Received(line.data() + i, std::min<size_t>(7, line.size() - i));
  }
  std::vector<std::string> lines = file.Lines();
  // The masked text has 4090 + 4 + 9000 = 13094 characters, which needs at least four pieces
  // besides the start and end lines.
  ASSERT_GE(lines.size(), 5u);
  std::string joined;
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    std::string text = lines[i].substr(2);  // "< "
    const std::string more = " <...>";
    bool continued =
        text.size() >= more.size() &&
        text.compare(text.size() - more.size(), more.size(), more) == 0;
    // Every piece but the last carries the mark; the last one sits just before "* trace ended", at
    // index size - 2.
    EXPECT_EQ(continued, i + 2 < lines.size()) << i;
    if (continued) text.resize(text.size() - more.size());
    EXPECT_LE(text.size(), 4096u);
    joined += text;
  }
  EXPECT_EQ(joined, std::string(4090, 'x') + "****" + std::string(9000, 'y'));
  const std::string all = file.Contents();
  for (const char* part : {"tops", "cret", "psec"})
    EXPECT_EQ(all.find(part), std::string::npos) << part;
}

TEST(ConsoleTrace, ConnectionsTracingToOneFileNeverInterleaveTheirLines) {
  TraceFile file;
  constexpr int kThreads = 4;
  constexpr int kLines = 400;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&file, t] {
      ConsoleTrace trace(Library::Instance().traces());
      trace.Start(platform::SystemFiles(), file.path());
      for (int i = 0; i < kLines; ++i) {
        std::string line = "thread " + std::to_string(t) + " line " +
                           std::to_string(i) + std::string(100, 'z') + "\r\n";
        // Split, so that whole lines only exist in the trace's buffer.
        trace.Received(line.data(), 10);
        trace.Received(line.data() + 10, line.size() - 10);
      }
    });
  }
  // Joining also waits for each thread's trace to be destroyed, so the file is complete when it is
  // read.
  for (std::thread& thread : threads) thread.join();
  static const std::regex shape(R"(< thread (\d) line (\d+)z{100})");
  std::vector<int> seen(kThreads, 0);
  for (const std::string& line : file.Lines()) {
    if (line[0] == '*') continue;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
    const int t = std::stoi(m[1]);
    // Lines of different threads may alternate in any order, but each thread's own numbers must
    // run 0, 1, 2 without a gap or repeat. The final count then catches lines missing at the end.
    EXPECT_EQ(std::stoi(m[2]), seen[t]++) << line;
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(seen[t], kLines);
}

}  // namespace
}  // namespace rv4410
