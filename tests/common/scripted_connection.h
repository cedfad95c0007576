// A network connection whose transport is a script: each SendLine records
// the line and queues the next scripted reply; ReadByte hands the queued
// bytes out one at a time and answers 1460 once they are gone, as a silent
// unit does.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "connection/odu_net.h"

namespace rv4410::testing {

class ScriptedConnection : public COduNet {
 public:
  // Replies in the order of the lines that will be sent.
  explicit ScriptedConnection(std::vector<std::string> replies = {})
      : replies_(replies.begin(), replies.end()) {}

  Result SendLine(const char* text) override {
    Result r = ValidateConsoleLine(text);
    if (r != 0) return r;
    sent.push_back(text);
    if (failSendAt >= 0 && static_cast<int>(sent.size()) - 1 == failSendAt)
      return sendFailure;
    if (!replies_.empty()) {
      input += replies_.front();
      replies_.pop_front();
    }
    return 0;
  }

  Result ReadByte(uint8_t* byte) override {
    if (position_ >= input.size()) return err::kTimeout;
    *byte = static_cast<uint8_t>(input[position_++]);
    return 0;
  }

  // Bytes not yet read.
  std::string Unread() const { return input.substr(position_); }

  std::vector<std::string> sent;
  std::string input;
  int failSendAt = -1;  // index of the send that fails, -1 for none
  Result sendFailure = 10054;

 private:
  std::deque<std::string> replies_;
  size_t position_ = 0;
};

}  // namespace rv4410::testing
