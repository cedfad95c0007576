// A network connection whose link is a script: each SendLine records the
// line and queues the next scripted reply; PeekRun hands the queued bytes
// out in runs of at most runSize and answers 1460 once they are gone, as a
// silent unit does.
#pragma once

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "common/test_services.h"
#include "connection/odu_net.h"
#include "link/link.h"

namespace rv4410::testing {

class ScriptedLink final : public Link {
 public:
  explicit ScriptedLink(std::vector<std::string> replies)
      : replies_(replies.begin(), replies.end()) {}

  Result SendLine(const char* text, int) override {
    sent.push_back(text);
    if (failSendAt >= 0 && static_cast<int>(sent.size()) - 1 == failSendAt)
      return sendFailure;
    if (!replies_.empty()) {
      input += replies_.front();
      replies_.pop_front();
    }
    return 0;
  }

  Result PeekRun(ByteRun* run, int timeoutMs) override {
    bounds.push_back(timeoutMs);
    if (position >= input.size()) return err::kTimeout;
    run->data = reinterpret_cast<const uint8_t*>(input.data()) + position;
    run->size = std::min(runSize, input.size() - position);
    return 0;
  }
  void Consume(size_t count) override { position += count; }

  Result PeerAddress(std::string* address) override {
    if (peerAddress.empty()) return err::kWsaNotConn;
    *address = peerAddress;
    return 0;
  }
  void Close() override {}

  std::vector<std::string> sent;
  std::string input;
  size_t position = 0;
  // Empty for a link that has no network address.
  std::string peerAddress;
  int failSendAt = -1;
  Result sendFailure = 10054;
  // The bound each read was given.
  std::vector<int> bounds;
  // The most one run holds: any split of the input can be fed.
  size_t runSize = static_cast<size_t>(-1);

 private:
  std::deque<std::string> replies_;
};

// The parts come first: the connection is made from them.
class ScriptedParts {
 protected:
  explicit ScriptedParts(platform::Clock* clock) {
    if (clock) parts_.services.clock = clock;
  }
  ConnectionParts parts_;
  ScriptedLink* script_ = nullptr;
};

class ScriptedConnection : private ScriptedParts, public COduNet {
 public:
  // Replies in the order of the lines that will be sent.
  // The clock, when given, stands in for the library's.
  explicit ScriptedConnection(std::vector<std::string> replies = {},
                              platform::Clock* clock = nullptr)
      : ScriptedParts(clock),
        COduNet(parts_.settings(), parts_.services, parts_.traces,
                [this, replies](const platform::Services&, ByteTap&) {
                  auto link = std::make_unique<ScriptedLink>(replies);
                  script_ = link.get();
                  return link;
                }),
        sent(script_->sent),
        input(script_->input),
        failSendAt(script_->failSendAt),
        sendFailure(script_->sendFailure),
        bounds(script_->bounds),
        runSize(script_->runSize),
        peerAddress(script_->peerAddress) {}

  // Bytes not yet read.
  std::string Unread() const { return input.substr(script_->position); }

  std::vector<std::string>& sent;
  std::string& input;
  int& failSendAt;  // index of the send that fails, -1 for none
  Result& sendFailure;
  std::vector<int>& bounds;
  size_t& runSize;
  std::string& peerAddress;
};

}  // namespace rv4410::testing
