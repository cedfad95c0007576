"""A connection to one unit."""

import ctypes
import datetime
import os
import sys
import threading
from typing import Any, List, Optional, Sequence, Union

from . import _library
from . import _records as r
from ._progress import MESSAGE, ProgressCallback, ProgressWindow
from .errors import check
from .types import Record, Sensor, Status, from_dotted, sensor_array, to_seconds

NETWORK, USB = 1, 2
USER_TEXT_SIZE = 7168

# The library takes the Telnet port and the serial device from the
# environment when a connection opens; one open at a time may change them.
_environment_lock = threading.Lock()


class _Environment:
    """Sets variables for the length of a with block, then restores them."""

    def __init__(self, **values: Optional[str]):
        self._values = {k: v for k, v in values.items() if v is not None}
        self._saved = {}

    def __enter__(self):
        _environment_lock.acquire()
        for name, value in self._values.items():
            self._saved[name] = os.environ.get(name)
            os.environ[name] = value

    def __exit__(self, *exc):
        try:
            for name, old in self._saved.items():
                if old is None:
                    os.environ.pop(name, None)
                else:
                    os.environ[name] = old
        finally:
            _environment_lock.release()


class Unit:
    """An open connection to a unit. Use it as a context manager, or call
    close(). One thread at a time; every call blocks until the unit has
    answered or the library's time-outs (ODU_TIMEOUT_MS, ...) have passed.
    Every failure raises OduError."""

    def __init__(self, handle: int, lib: ctypes.CDLL, encoding: str):
        self._handle = handle
        self._lib = lib
        self.encoding = encoding

    @classmethod
    def network(cls, host: str, password: str, port: Optional[int] = None, *,
                library: Optional[str] = None, encoding: str = "latin-1") -> "Unit":
        """Opens a Telnet connection to host (name or dotted IPv4 address) and
        logs in. port: the console's TCP port (default: ODU_TELNET_PORT, else
        23), passed to the library through ODU_TELNET_PORT."""
        if port is not None and not 0 < port < 65536:
            raise ValueError(f"port {port} is not a TCP port")
        env = _Environment(ODU_TELNET_PORT=None if port is None else str(port))
        return cls._open(NETWORK, host, password, env, library, encoding)

    @classmethod
    def usb(cls, password: str, device: Optional[str] = None, *,
            library: Optional[str] = None, encoding: str = "latin-1") -> "Unit":
        """Opens the unit's USB serial port and logs in. device: the serial
        device ("COM5", "/dev/ttyACM0"; default: ODU_SERIAL_PORT, else
        discovery), passed to the library through ODU_SERIAL_PORT."""
        env = _Environment(ODU_SERIAL_PORT=device)
        return cls._open(USB, "", password, env, library, encoding)

    @classmethod
    def _open(cls, kind, target, password, env, library, encoding) -> "Unit":
        lib = _library.load_library(library)
        handle = ctypes.c_int32(0)
        with env:
            code = lib.odu_Open(ctypes.byref(handle), kind, _text(target, encoding),
                                _text(password, encoding))
        check(code, "opening the unit")
        return cls(handle.value, lib, encoding)

    def close(self) -> None:
        """Logs out and closes; the connection is gone whatever the result."""
        if self._handle is None:
            return
        handle, self._handle = self._handle, None
        check(self._lib.odu_Close(handle), "closing")

    def __enter__(self) -> "Unit":
        return self

    def __exit__(self, kind, value, traceback) -> None:
        if kind is None:
            self.close()
            return
        try:
            self.close()
        except Exception:  # the exception already on its way matters more
            pass

    @property
    def handle(self) -> int:
        if self._handle is None:
            raise ValueError("the unit is closed")
        return self._handle

    def _call(self, name: str, *args: Any) -> None:
        check(getattr(self._lib, name)(self.handle, *args), name)

    # ---- reading ------------------------------------------------------
    def status(self) -> Status:
        s = r.OduStatus()
        s.time = r.TIME_INVALID  # stays so when the unit names no date
        self._call("odu_GetStatus", ctypes.byref(s))
        return Status.from_c(s, self.encoding)

    def records(self, start: int, count: int, *,
                as_array: bool = False) -> Union[List[Record], Any]:
        """The logged records of ring slots start, start + 1, ... (wrapping
        after slot 14999) that the unit sends, at most count and 15000, in
        ring order: a list of Record, or with as_array a flat numpy
        structured array of fields time (int32 seconds since 1970, UTC) and
        code0 ... code5 (uint16), named as Record's; pandas.DataFrame takes
        it as it is."""
        if not 0 <= start < 2**32 or not 0 <= count < 2**32:
            raise ValueError("start and count are unsigned 32-bit numbers")
        ring = r.PhdRing()
        # A slot the unit did not send keeps this marker: all codes missing
        # and no date, which the unit does not log.
        marker = r.OduPhdRecord(r.TIME_INVALID, (ctypes.c_uint16 * 6)(*[0xFFFF] * 6))
        ctypes.memmove(ring, bytes(marker) * r.LOG_RING_SIZE, ctypes.sizeof(ring))
        self._call("odu_GetPHD", ring, start, count)
        slots = []
        for i in range(min(count, r.LOG_RING_SIZE)):
            slot = (start + i) % r.LOG_RING_SIZE
            c = ring[slot]
            if c.time == r.TIME_INVALID and all(x == 0xFFFF for x in c.code):
                break
            slots.append(slot)
        if as_array:
            return _as_array(ring, slots)
        return [Record.from_c(ring[s]) for s in slots]

    def measure(self) -> Record:
        """One fresh measurement."""
        c = r.OduPhdRecord()
        self._call("odu_MeasurePHD", ctypes.byref(c))
        return Record.from_c(c)

    def sensors(self) -> List[Sensor]:
        """The six calibration records."""
        array = r.SensorArray()
        self._call("odu_GetSensor", array)
        return [Sensor.from_c(s) for s in array]

    def user_text(self) -> str:
        buffer = ctypes.create_string_buffer(USER_TEXT_SIZE + 1)
        self._call("odu_GetUserText", buffer, USER_TEXT_SIZE + 1)
        return buffer.value.decode(self.encoding)

    # ---- settings -----------------------------------------------------
    def set_user_text(self, text: str) -> None:
        data = _text(text, self.encoding)
        if len(data) > USER_TEXT_SIZE:
            raise ValueError(f"the unit keeps at most {USER_TEXT_SIZE} bytes of "
                             f"user text, not {len(data)}")
        self._call("odu_SetUserText", data)

    def set_sensors(self, sensors: Sequence[Sensor]) -> None:
        """Writes six calibration records as they are: set their checksums
        first (set_sensor_sum, default_sensor or adjust_sensor)."""
        self._call("odu_SetSensor", sensor_array(sensors))

    def set_ip_address(self, ip_address: str, subnet_mask: str,
                       default_gateway: str, dhcp: bool = False) -> None:
        settings = r.OduIpSettings(from_dotted(ip_address), from_dotted(subnet_mask),
                                   from_dotted(default_gateway), int(dhcp))
        self._call("odu_SetIpAddress", ctypes.byref(settings))

    def set_password(self, password: str) -> None:
        self._call("odu_SetPassword", _text(password, self.encoding))

    def set_ntp_server(self, server: str) -> None:
        self._call("odu_SetNtpServer", _text(server, self.encoding))

    def set_period(self, seconds: int) -> None:
        self._call("odu_SetPeriod", seconds)

    def set_mode(self, mode: int) -> None:
        self._call("odu_SetMode", mode)

    def set_pfail(self, pfail: int) -> None:
        self._call("odu_SetPfail", pfail)

    def set_fan_ctrl(self, fan: int) -> None:
        self._call("odu_SetFanCtrl", fan)

    def set_time(self, moment: Union[datetime.datetime, int]) -> None:
        """The unit's clock; a datetime without a time zone is taken as UTC."""
        seconds = moment if isinstance(moment, int) else to_seconds(moment)
        self._call("odu_SetTime", seconds)

    # ---- control ------------------------------------------------------
    def start(self, now: bool = True) -> None:
        self._call("odu_Start", int(now))

    def stop(self) -> None:
        self._call("odu_Stop")

    def reboot(self) -> None:
        """The unit closes the connection: close() then reports it."""
        self._call("odu_Reboot")

    def factory(self) -> None:
        self._call("odu_Factory")

    def reset(self) -> None:
        self._call("odu_Reset")

    def save_to_flash(self) -> None:
        self._call("odu_SaveToFlash")

    def restore_from_flash(self) -> None:
        self._call("odu_RestorFromFlash")

    # ---- firmware -----------------------------------------------------
    def update_firmware(self, path: str,
                        progress: Optional[ProgressCallback] = None) -> None:
        """Checks, uploads (FTP) and installs an image file;
        progress(position, low, high) is called as it goes."""
        if path == "*":
            raise ValueError('"*" is not a file: use fill_sram_default()')
        self._firmware(_path(path), progress)

    def fill_sram_default(self, progress: Optional[ProgressCallback] = None) -> None:
        """Resets the unit and has it fill its memory with defaults. With a
        progress callback the call takes two minutes (the unit's own pace)."""
        self._firmware(b"*", progress)

    def _firmware(self, file: bytes, progress) -> None:
        with ProgressWindow(self._lib, progress) as window:
            code = self._lib.odu_UpdateFirmware(self.handle, file, window.handle,
                                                MESSAGE)
        window.rethrow()
        check(code, "odu_UpdateFirmware")


def _text(text: str, encoding: str) -> bytes:
    data = text.encode(encoding)
    if b"\0" in data:
        raise ValueError("text with a zero character cannot reach the library")
    return data


def _path(path) -> bytes:
    return _text(os.fspath(path), "mbcs" if os.name == "nt" else
                 sys.getfilesystemencoding())


def _as_array(ring, slots):
    import numpy
    # One scalar field per column: a field of six would be two-dimensional,
    # which pandas refuses.
    dtype = numpy.dtype([("time", "<i4")] +
                        [("code%d" % i, "<u2") for i in range(6)])
    whole = numpy.frombuffer(ring, dtype=dtype)
    return whole[numpy.asarray(slots, dtype=numpy.intp)].copy()
