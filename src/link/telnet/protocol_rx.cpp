/*
 * Runs received bytes through a three-state machine: data, the byte after IAC, and the option byte
 * after a negotiation command or SB. Options are looked up in a table whose handlers answer
 * through the sink, while data bytes go to the current data handler, which a subnegotiation
 * replaces until IAC SE. State lasts between calls, so a command may be split over two runs.
 */
#include "link/telnet/protocol_rx.h"

#include <cstring>

namespace rv4410 {

using namespace telnet;

// The 256 row must stay last: it ends the search in FindOption.
const CProtocolRx::TelnetOptionEntry CProtocolRx::kOptions[] = {
    {kEcho, &CProtocolRx::OnEchoOption, nullptr},
    {kSuppressGoAhead, &CProtocolRx::OnSuppressGoAheadOption, nullptr},
    {kTerminalType, &CProtocolRx::OnTerminalTypeOption,
     &CProtocolRx::OnTerminalTypeSubnegotiation},
    {256, &CProtocolRx::OnOtherOption, nullptr},
};

// The "ANSI" handler could follow escape sequences, but nothing reads what
// it would derive, so both types ignore their data.
const CProtocolRx::TerminalTypeEntry CProtocolRx::kTerminalTypes[] = {
    {"NVT", &CProtocolRx::Ignore},
    {"ANSI", &CProtocolRx::Ignore},
};

// The loop has no bounds check: a uint8_t cannot equal 256, so an option without a row, such as
// 31, stops at the default row.
const CProtocolRx::TelnetOptionEntry& CProtocolRx::FindOption(uint8_t code) {
  const TelnetOptionEntry* row = kOptions;
  while (row->code != code && row->code != 256) ++row;
  return *row;
}

const CProtocolRx::TerminalTypeEntry& CProtocolRx::CurrentTerminalType() const {
  // Positions 0, 1 and 2 give NVT, ANSI and ANSI again, so position 2 must not be used as an index
  // into the two rows.
  return kTerminalTypes[terminalTypePosition_ == 2 ? 1 : terminalTypePosition_];
}

void CProtocolRx::ProcessRun(TelnetReplySink& sink, const uint8_t* bytes,
                             size_t size) {
  const uint8_t* const end = bytes + size;
  while (bytes != end) {
    // Tested again for each byte, because a command can install a handler that has to see the data
    // behind it.
    if (ignoringData_) {
      bytes = static_cast<const uint8_t*>(
          std::memchr(bytes, kIac, static_cast<size_t>(end - bytes)));
      if (!bytes) return;
    }
    Dispatch(sink, *bytes++);
  }
}

void CProtocolRx::Dispatch(TelnetReplySink& sink, uint8_t byte) {
  Step(sink, byte);
  // Must follow each step: with a stale true, ProcessRun would skip the bytes of a subnegotiation.
  ignoringData_ =
      state_ == State::kData && dataHandler_ == &CProtocolRx::Ignore;
}

void CProtocolRx::Step(TelnetReplySink& sink, uint8_t byte) {
  switch (state_) {
    case State::kData:
      if (byte == kIac)
        state_ = State::kCommand;
      else
        (this->*dataHandler_)(sink, byte);
      return;
    case State::kCommand:
      // Set first, so a command without an option byte ends here; only SB to DONT move on to
      // kOption.
      state_ = State::kData;
      // The end of a subnegotiation: data goes back to the terminal type's handler.
      if (byte == kSe) {
        dataHandler_ = CurrentTerminalType().onData;
      } else if (byte >= kSb && byte <= kDont) {
        pendingCommand_ = byte;
        state_ = State::kOption;
      } else if (byte == kIac) {
        (this->*dataHandler_)(sink, byte);
      }
      // Below SE: dropped. NOP to GA (AYT included): nothing to answer.
      return;
    case State::kOption: {
      state_ = State::kData;
      const TelnetOptionEntry& row = FindOption(byte);
      // For 255 250 24 1 255 240, the 24 installs the terminal type handler, the 1 makes it reply,
      // and 255 240 removes it.
      if (pendingCommand_ == kSb)
        dataHandler_ =
            row.onSubnegotiation ? row.onSubnegotiation : &CProtocolRx::Ignore;
      else
        (this->*row.onNegotiation)(sink, pendingCommand_, byte);
      return;
    }
  }
}

void CProtocolRx::Ignore(TelnetReplySink&, uint8_t) {}

void CProtocolRx::OnTerminalTypeSubnegotiation(TelnetReplySink& sink,
                                               uint8_t byte) {
  if (byte != kTerminalTypeSend) return;
  // The position moves before the name is read, so from the initial 0 successive requests get
  // ANSI, ANSI, NVT and then ANSI again.
  terminalTypePosition_ =
      terminalTypePosition_ == 2 ? 0 : terminalTypePosition_ + 1;
  const char* name = CurrentTerminalType().name;
  const size_t length = std::strlen(name);
  // Six bytes frame the name, so 16 leaves room for 10 characters; "ANSI" makes a reply of 10
  // bytes. A longer name in kTerminalTypes needs a larger array.
  uint8_t reply[16];
  reply[0] = kIac;
  reply[1] = kSb;
  reply[2] = kTerminalType;
  reply[3] = kTerminalTypeIs;
  std::memcpy(reply + 4, name, length);
  reply[4 + length] = kIac;
  reply[5 + length] = kSe;
  sink.SendReply(reply, length + 6);
}

void CProtocolRx::Reply(TelnetReplySink& sink, uint8_t command,
                        uint8_t option) {
  const uint8_t reply[3] = {kIac, command, option};
  sink.SendReply(reply, sizeof reply);
}

void CProtocolRx::OnEchoOption(TelnetReplySink& sink, uint8_t command,
                               uint8_t option) {
  // WILL gets no reply: the unit may go on echoing.
  if (command == kWont) Reply(sink, kDont, option);
  if (command == kDo || command == kDont) Reply(sink, kWont, option);
}

void CProtocolRx::OnSuppressGoAheadOption(TelnetReplySink& sink,
                                          uint8_t command, uint8_t option) {
  if (command == kWont) {
    Reply(sink, kDont, option);
    Reply(sink, kWont, option);
  }
  if (command == kDont) Reply(sink, kDont, option);
}

void CProtocolRx::OnTerminalTypeOption(TelnetReplySink& sink, uint8_t command,
                                       uint8_t option) {
  if (command == kWill) Reply(sink, kDont, option);
  if (command == kDo) Reply(sink, kWill, option);
}

void CProtocolRx::OnOtherOption(TelnetReplySink& sink, uint8_t command,
                                uint8_t option) {
  // Refuses what the unit offers or asks for. WONT and DONT need no answer, as the option is
  // already off.
  if (command == kWill) Reply(sink, kDont, option);
  if (command == kDo) Reply(sink, kWont, option);
}

}  // namespace rv4410
