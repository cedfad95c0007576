// Everything the library asks of the operating system, in one place: a
// connection is made with its settings and these services, and a test hands
// in fakes that can fail any call.
#pragma once

#include "platform/append_file.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/ftp_upload.h"
#include "platform/progress_window.h"
#include "platform/serial_port.h"
#include "platform/tcp_socket.h"
#include "platform/usb_port_discovery.h"

namespace rv4410::platform {

struct Services {
  Clock* clock;
  TcpConnector* tcp;
  SerialOpener* serial;
  PortFinder* ports;
  FtpUploader* ftp;
  Files* files;
  Environment* environment;
  ProgressWindows* windows;
};

// The OS's own implementation of each service.
Services SystemServices();

}  // namespace rv4410::platform
