// Connections a test builds itself, each made from parts of its own (see
// test_services.h): the library's services as they stand when it is made,
// with the test's settings table over the environment.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "common/test_services.h"
#include "connection/odu_net.h"
#include "connection/odu_usb.h"

namespace rv4410::testing {

// The parts come first: the connection is made from them.
class PartsFirst {
 protected:
  ConnectionParts parts_;
};

class NetUnit : private PartsFirst, public COduNet {
 public:
  NetUnit() : COduNet(parts_.settings(), parts_.services, parts_.traces) {}
};

// A serial opener from a function, for a test's fake port.
class OpenerFunction final : public platform::SerialOpener {
 public:
  using Function =
      std::function<Result(const std::string& device, int readTimeoutMs,
                           std::unique_ptr<platform::SerialPort>* port)>;
  explicit OpenerFunction(Function open) : open_(std::move(open)) {}
  Result Open(const std::string& device, int readTimeoutMs,
              std::unique_ptr<platform::SerialPort>* port) override {
    return open_(device, readTimeoutMs, port);
  }

 private:
  Function open_;
};

class OpenerFirst : protected PartsFirst {
 protected:
  explicit OpenerFirst(OpenerFunction::Function open) {
    if (!open) return;
    opener_.emplace(std::move(open));
    parts_.services.serial = &*opener_;
  }
  std::optional<OpenerFunction> opener_;
};

class UsbUnit : private OpenerFirst, public COduUsb {
 public:
  UsbUnit() : UsbUnit(nullptr) {}
  // Tests hand in a fake serial port through the opener.
  explicit UsbUnit(OpenerFunction::Function open)
      : OpenerFirst(std::move(open)),
        COduUsb(parts_.settings(), parts_.services, parts_.traces) {}
};

}  // namespace rv4410::testing
