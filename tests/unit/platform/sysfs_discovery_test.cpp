// Finding the unit's tty in a sysfs tree built by the test.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/sysfs_discovery.h"

namespace rv4410 {
namespace {

namespace fs = std::filesystem;

class FakeSysfs {
 public:
  FakeSysfs() {
    char pattern[] = "/tmp/serial_sysfs_XXXXXX";
    root_ = ::mkdtemp(pattern);
    fs::create_directories(root_ / "class" / "tty");
  }
  ~FakeSysfs() { fs::remove_all(root_); }

  // A USB device with one interface whose tty is `tty`. An ACM tty's
  // device link is the interface; a converter's is a port below it.
  void AddUsbTty(const std::string& usbName, const std::string& vendor,
                 const std::string& product, const std::string& interface,
                 const std::string& tty, bool converter = false) {
    fs::path device = root_ / "devices" / "pci0000:00" / "usb1" / usbName;
    fs::path intf = device / (usbName + ":1." + interface);
    fs::create_directories(intf);
    Write(device / "idVendor", vendor);
    Write(device / "idProduct", product);
    Write(intf / "bInterfaceNumber", interface);
    fs::path port = converter ? intf / "ttyUSB" : intf;
    fs::path node = port / "tty" / tty;
    fs::create_directories(node);
    fs::create_directory_symlink(fs::relative(port, node), node / "device");
    fs::create_directory_symlink(fs::relative(node, root_ / "class" / "tty"),
                                 root_ / "class" / "tty" / tty);
  }
  // A virtual terminal: no device link.
  void AddVirtualTty(const std::string& tty) {
    fs::create_directories(root_ / "class" / "tty" / tty);
  }
  std::string root() const { return root_.string(); }

 private:
  static void Write(const fs::path& file, const std::string& value) {
    std::ofstream(file) << value << "\n";
  }
  fs::path root_;
};

TEST(SysfsDiscovery, FindsTheTtyOfTheUnitsInterfaceZero) {
  struct Case {
    const char* name;
    bool converter;
  };
  for (const Case& c : {Case{"acm", false}, Case{"converter", true}}) {
    FakeSysfs sys;
    sys.AddVirtualTty("tty0");
    // Same ids, other interface; then right interface, other product.
    sys.AddUsbTty("1-1", "1209", "0028", "01", "ttyACM0", c.converter);
    sys.AddUsbTty("1-2", "1209", "0029", "00", "ttyACM1", c.converter);
    sys.AddUsbTty("1-3", "1209", "0028", "00", "ttyACM2", c.converter);
    std::string device;
    EXPECT_EQ(serial::FindUsbTty(sys.root(), 0x1209, 0x0028, 0, &device), 0u)
        << c.name;
    EXPECT_EQ(device, "/dev/ttyACM2") << c.name;
    EXPECT_EQ(serial::FindUsbTty(sys.root(), 0x1234, 0x0028, 0, &device),
              err::kSerialNoDevice)
        << c.name;
  }
}

TEST(SysfsDiscovery, NoTreeMeansNoDevice) {
  std::string device;
  EXPECT_EQ(
      serial::FindUsbTty("/nonexistent-sysfs", 0x1209, 0x0028, 0, &device),
      err::kSerialNoDevice);
}

}  // namespace
}  // namespace rv4410
