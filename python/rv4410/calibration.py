"""Computations that need no unit: calibration checksums and defaults, the
two-point adjustment, the conversion of logged records, the firmware image
check."""

import ctypes
import os
from typing import List, Optional, Sequence, Tuple

from . import _library
from . import _records as r
from .errors import OduError, check
from .types import Converted, Record, Sensor, sensor_array

# Values each adjustment kind takes (kind = channel).
ADJUST_VALUES = (4, 5, 4, 4, 4, 2)


def set_sensor_sum(sensor: Sensor, *, library: Optional[str] = None) -> Sensor:
    """The record with its checksum set."""
    c = sensor.to_c()
    check(_library.load_library(library).odu_SetSensorSum(ctypes.byref(c)))
    return Sensor.from_c(c)


def check_sensor_sum(sensor: Sensor, *, library: Optional[str] = None) -> bool:
    c = sensor.to_c()
    code = _library.load_library(library).odu_CheckSensorSum(ctypes.byref(c))
    if code == 13:
        return False
    check(code)
    return True


def default_sensor(channel: int, *, library: Optional[str] = None) -> Sensor:
    """The factory calibration record of a channel (0 to 5), checksum set."""
    array = r.SensorArray()
    check(_library.load_library(library).odu_GetDefaultSensor(channel, array),
          f"default record of channel {channel}")
    return Sensor.from_c(array[channel])


def adjust_sensor(kind: int, sensors: Sequence[Sensor], values: Sequence[float],
                  *, library: Optional[str] = None) -> List[Sensor]:
    """The six records with channel `kind` fitted from two reference points:
    values x1, x2, y1, y2 (kind 1 also the temperature at calibration; kind
    5 the observed and the wanted code). The others come back unchanged."""
    if not 0 <= kind < len(ADJUST_VALUES):
        raise OduError(87, f"adjustment kind {kind}")
    if len(values) != ADJUST_VALUES[kind]:
        raise ValueError(f"kind {kind} takes {ADJUST_VALUES[kind]} values, "
                         f"not {len(values)}")
    array = sensor_array(sensors)
    singles = (ctypes.c_float * len(values))(*values)
    check(_library.load_library(library).odu_AdjustSensor(kind, array, singles))
    return [Sensor.from_c(s) for s in array]


def convert(records: Sequence[Record], sensors: Sequence[Sensor], *,
            library: Optional[str] = None) -> List[Converted]:
    """Engineering values of logged records with six calibration records."""
    lib = _library.load_library(library)
    calibration = sensor_array(sensors)
    raw, out = r.PhdRing(), r.ApdRing()
    converted: List[Converted] = []
    records = list(records)
    for first in range(0, len(records), r.LOG_RING_SIZE):
        piece = records[first:first + r.LOG_RING_SIZE]
        for i, record in enumerate(piece):
            record.to_c(raw[i])
        check(lib.odu_PHDtoAPD(raw, out, 0, len(piece), calibration))
        converted += [Converted.from_c(out[i]) for i in range(len(piece))]
    return converted


def check_firmware_file(path, *, library: Optional[str] = None) -> Tuple[int, int]:
    """Header words 38 and 4 of a valid image file; OduError 13 for an image
    that fails its check, the open error (2, 3, 5, 32) for a file that cannot
    be read."""
    first, second = ctypes.c_int32(), ctypes.c_int32()
    name = os.fsencode(path) if os.name != "nt" else os.fspath(path).encode("mbcs")
    check(_library.load_library(library).odu_CheckFirmwareFile(
        name, ctypes.byref(first), ctypes.byref(second)), f"checking {path}")
    return first.value, second.value


def library_version(*, library: Optional[str] = None) -> str:
    buffer = ctypes.create_string_buffer(256)
    _library.load_library(library).odu_GetDllVersion(buffer, len(buffer))
    return buffer.value.decode("latin-1")


