// `odu ports`: the sysfs walk over a small tree laid out like a machine's,
// and the command itself on this machine.
#include <unistd.h>

#include <filesystem>

#include "cli/cli_fixture.h"
#include "platform/posix/sysfs_ports.h"

namespace odu::testing {
namespace {

namespace fs = std::filesystem;

// Takes its arguments in the order of create_directory_symlink, target first. The link's parent
// directories are made on the way, so callers need not list them.
void Link(const fs::path& target, const fs::path& link) {
  fs::create_directories(link.parent_path());
  fs::create_directory_symlink(target, link);
}

// Builds three kinds of tty entry: USB ports, a port on the platform bus, and tty0, which has no
// device link at all. Only the USB ports may be listed.
TEST(SerialPorts, UsbPortsCarryTheirIdsAndPlaceholdersAreLeftOut) {
  TempDir dir;
  const fs::path root = dir.path();
  const fs::path acm = root / "devices/usb1/1-1/1-1:1.0";
  // This port's device link ends one level below the USB interface, while the link of ttyACM0 ends
  // at the interface itself. The ids thus lie two levels up here and one level up there, and the
  // walk has to find both.
  const fs::path ftdi = root / "devices/usb1/1-2/1-2:1.0/ttyUSB0";
  const fs::path legacy = root / "devices/platform/serial8250";
  for (const fs::path& p : {acm, ftdi, legacy, root / "bus/usb",
                            root / "bus/platform", root / "class/tty/tty0"})
    fs::create_directories(p);
  const std::vector<std::pair<fs::path, std::string>> attributes = {
      {acm / "bInterfaceNumber", "00"},
      {acm.parent_path() / "idVendor", "1209"},
      {acm.parent_path() / "idProduct", "0028"},
      {acm.parent_path() / "serial", "RV000001"},
      {acm.parent_path() / "product", "RV44-10"},
      {ftdi.parent_path() / "bInterfaceNumber", "00"},
      {ftdi.parent_path().parent_path() / "idVendor", "0403"},
      {ftdi.parent_path().parent_path() / "idProduct", "6001"},
  };
  // The files end in a newline, but the values expected below do not: the reader has to strip it.
  for (const auto& [path, value] : attributes) WriteFile(path, value + "\n");
  Link(acm, root / "class/tty/ttyACM0/device");
  Link(root / "bus/usb", acm / "subsystem");
  Link(ftdi, root / "class/tty/ttyUSB0/device");
  Link(legacy, root / "class/tty/ttyS0/device");
  Link(root / "bus/platform", legacy / "subsystem");

  const std::vector<SerialPortInfo> ports = ListSerialPortsUnder(root);
  // An ASSERT, because the lines below index both entries.
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0].device, "/dev/ttyACM0");
  EXPECT_EQ(ports[0].usbId, "1209:0028");
  EXPECT_EQ(ports[0].usbInterface, "00");
  EXPECT_EQ(ports[0].serialNumber, "RV000001");
  EXPECT_EQ(ports[0].description, "RV44-10");
  EXPECT_EQ(ports[1].device, "/dev/ttyUSB0");
  EXPECT_EQ(ports[1].usbId, "0403:6001");
  // No serial file was written for this device, so the field stays empty and the port is still
  // listed.
  EXPECT_EQ(ports[1].serialNumber, "");
}

// What is plugged in differs between machines, so only the shape is checked; an empty array
// passes.
TEST(SerialPorts, TheCommandListsThisMachinesPorts) {
  const OduRun run = RunOdu({"--json", "ports"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(ParseJson(run.out).is_array()) << run.out;
}

}  // namespace
}  // namespace odu::testing
