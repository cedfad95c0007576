#include "sim/telnet_rx.h"

namespace odusim {

using namespace telnet;

void TelnetRx::Keep(uint8_t byte) {
  if (raw_.size() < kMaxRaw) raw_.push_back(static_cast<char>(byte));
}

TelnetEvent TelnetRx::Done(TelnetEvent::Kind kind, uint8_t code) {
  TelnetEvent event;
  event.kind = kind;
  event.code = code;
  if (kind == TelnetEvent::Kind::kNegotiation ||
      kind == TelnetEvent::Kind::kSubnegotiation)
    event.option = static_cast<uint8_t>(raw_[2]);
  event.raw.swap(raw_);
  raw_.clear();
  state_ = State::kData;
  return event;
}

TelnetEvent TelnetRx::Feed(uint8_t byte) {
  switch (state_) {
    case State::kData:
      if (byte != kIac) {
        TelnetEvent data;
        data.kind = TelnetEvent::Kind::kData;
        data.code = byte;
        return data;
      }
      raw_.assign(1, static_cast<char>(byte));
      state_ = State::kIac;
      return {};
    case State::kIac:
      if (byte == kIac) {  // an escaped data byte
        raw_.clear();
        state_ = State::kData;
        return TelnetEvent{TelnetEvent::Kind::kData, kIac, 0, {}};
      }
      Keep(byte);
      if (byte >= kWill && byte <= kDont) {
        state_ = State::kOption;
        return {};
      }
      if (byte == kSb) {
        state_ = State::kSub;
        return {};
      }
      return Done(TelnetEvent::Kind::kCommand, byte);
    case State::kOption:
      Keep(byte);
      return Done(TelnetEvent::Kind::kNegotiation,
                  static_cast<uint8_t>(raw_[1]));
    case State::kSub:
      Keep(byte);
      if (byte == kIac) state_ = State::kSubIac;
      return {};
    case State::kSubIac:
      Keep(byte);
      // IAC IAC is a data byte of the subnegotiation; only SE ends it.
      if (byte != kSe) {
        state_ = State::kSub;
        return {};
      }
      return Done(TelnetEvent::Kind::kSubnegotiation, kSb);
  }
  return {};
}

}  // namespace odusim
