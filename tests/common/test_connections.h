// Connections a test builds itself, each made from parts of its own (see
// test_services.h): the library's services as they stand when it is made,
// with the test's settings over the library's.
#pragma once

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

class OpenerFirst : protected PartsFirst {
 protected:
  explicit OpenerFirst(FakeSerial::Maker open) {
    if (!open) return;
    parts_.own.serial.Opens(std::move(open));
    parts_.services.serial = &parts_.own.serial;
  }
};

class UsbUnit : private OpenerFirst, public COduUsb {
 public:
  UsbUnit() : UsbUnit(nullptr) {}
  // A test's own port, made by the function, instead of the library's.
  explicit UsbUnit(FakeSerial::Maker open)
      : OpenerFirst(std::move(open)),
        COduUsb(parts_.settings(), parts_.services, parts_.traces) {}
};

}  // namespace rv4410::testing
