"""The records as Python values, and their conversion to and from the C
records."""

import ctypes
import datetime
import socket
import struct
from dataclasses import dataclass
from typing import Optional, Tuple

from . import _records as r

# Codes of Status.mode / set_mode, Status.pfail / set_pfail and
# Status.fan / set_fan_ctrl, named by the letter the unit's console shows.
MODE_S, MODE_L = 0, 1  # L: the ring overwrites its oldest records
PFAIL_H, PFAIL_C = 0, 1  # C: measuring goes on after a power failure
FAN_H, FAN_R, FAN_A = 0, 1, 2


def to_datetime(seconds: int) -> Optional[datetime.datetime]:
    """A count of seconds since 1970 as a UTC datetime; None for the marker
    of a date the count cannot hold."""
    if seconds == r.TIME_INVALID:
        return None
    epoch = datetime.datetime(1970, 1, 1, tzinfo=datetime.timezone.utc)
    return epoch + datetime.timedelta(seconds=seconds)


def to_seconds(moment: Optional[datetime.datetime]) -> int:
    """The inverse of to_datetime; a naive datetime is taken as UTC."""
    if moment is None:
        return r.TIME_INVALID
    if moment.tzinfo is None:
        moment = moment.replace(tzinfo=datetime.timezone.utc)
    seconds = int(moment.timestamp())
    if not -0x80000000 < seconds <= 0x7FFFFFFF:
        raise ValueError(f"{moment} is outside the signed 32-bit seconds range")
    return seconds


def fixed_text(field: bytes, encoding: str) -> str:
    """A fixed-width character field: up to its first zero byte, if any."""
    return bytes(field).split(b"\0", 1)[0].decode(encoding)


def dotted(address: int) -> str:
    """A uint32 in network byte order as dotted text."""
    return socket.inet_ntoa(struct.pack("<I", address))


def from_dotted(text: str) -> int:
    return struct.unpack("<I", socket.inet_aton(text))[0]


@dataclass(frozen=True)
class Status:
    model: str
    version: str
    serial: str
    mac_address: str
    ip_address: str
    subnet_mask: str
    default_gateway: str
    dhcp: bool
    password: str
    ntp_server: str
    measurement: bool
    count: int
    head: int  # the slot the next record goes to
    tail: int  # the slot of the oldest record
    period: int
    mode: int
    pfail: int
    fan: int
    next: int
    time: Optional[datetime.datetime]

    @classmethod
    def from_c(cls, s: r.OduStatus, encoding: str) -> "Status":
        text = lambda field: fixed_text(field, encoding)  # noqa: E731
        return cls(
            model=text(s.model), version=text(s.version), serial=text(s.serial),
            mac_address=text(s.macAddress), ip_address=dotted(s.ipAddress),
            subnet_mask=dotted(s.subnetMask),
            default_gateway=dotted(s.defaultGateway), dhcp=bool(s.dhcp),
            password=text(s.password), ntp_server=text(s.ntpServer),
            measurement=bool(s.measurement), count=s.count, head=s.head,
            tail=s.tail, period=s.period, mode=s.mode, pfail=s.pfail,
            fan=s.fan, next=s.next, time=to_datetime(s.time))


@dataclass(frozen=True)
class Record:
    """One logged record: raw codes; bit 15 set marks a missing value.

    code0 ... code5 are the six codes by name, as the columns of
    Unit.records(..., as_array=True) are called."""
    time: Optional[datetime.datetime]
    codes: Tuple[int, int, int, int, int, int]

    code0 = property(lambda self: self.codes[0])
    code1 = property(lambda self: self.codes[1])
    code2 = property(lambda self: self.codes[2])
    code3 = property(lambda self: self.codes[3])
    code4 = property(lambda self: self.codes[4])
    code5 = property(lambda self: self.codes[5])

    @classmethod
    def from_c(cls, c: r.OduPhdRecord) -> "Record":
        return cls(to_datetime(c.time), tuple(c.code))

    def to_c(self, c: r.OduPhdRecord) -> None:
        if len(self.codes) != 6:
            raise ValueError("a record has six codes")
        c.time = to_seconds(self.time)
        c.code[:] = self.codes


@dataclass(frozen=True)
class Converted:
    """One converted record: five engineering values and channel 5's code."""
    time: Optional[datetime.datetime]
    values: Tuple[float, float, float, float, float]
    relative_code: int

    @classmethod
    def from_c(cls, c: r.OduApdRecord) -> "Converted":
        return cls(to_datetime(c.time), tuple(c.value), c.relativeCode)


@dataclass(frozen=True)
class Sensor:
    """Calibration record of one channel; checksum is the sum of the other
    seven words."""
    reserved: int = 0
    adjust_time: int = 0
    range_low: float = 0.0
    range_high: float = 0.0
    offset: float = 0.0
    gain: float = 1.0
    zero_code: int = 0
    checksum: int = 0

    @classmethod
    def from_c(cls, c: r.OduSensor) -> "Sensor":
        return cls(c.reserved, c.adjustTime, c.rangeLow, c.rangeHigh,
                   c.offset, c.gain, c.zeroCode, c.checksum)

    def to_c(self) -> r.OduSensor:
        return r.OduSensor(self.reserved, self.adjust_time, self.range_low,
                           self.range_high, self.offset, self.gain,
                           self.zero_code, self.checksum)


def sensor_array(sensors) -> ctypes.Array:
    sensors = list(sensors)
    if len(sensors) != 6:
        raise ValueError(f"six calibration records are needed, not {len(sensors)}")
    return r.SensorArray(*(s.to_c() for s in sensors))
