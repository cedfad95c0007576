"""The records of the C interface, laid out as the header declares them."""

import ctypes

LOG_RING_SIZE = 15000
TIME_INVALID = -0x80000000


class OduStatus(ctypes.Structure):
    _fields_ = [
        ("model", ctypes.c_char * 14),
        ("version", ctypes.c_char * 16),
        ("serial", ctypes.c_char * 16),
        ("macAddress", ctypes.c_char * 18),
        ("ipAddress", ctypes.c_uint32),
        ("subnetMask", ctypes.c_uint32),
        ("defaultGateway", ctypes.c_uint32),
        ("dhcp", ctypes.c_int32),
        ("password", ctypes.c_char * 64),
        ("ntpServer", ctypes.c_char * 192),
        ("measurement", ctypes.c_int32),
        ("count", ctypes.c_int32),
        ("head", ctypes.c_int32),
        ("tail", ctypes.c_int32),
        ("period", ctypes.c_int32),
        ("mode", ctypes.c_int32),
        ("pfail", ctypes.c_int32),
        ("fan", ctypes.c_int32),
        ("next", ctypes.c_int32),
        ("time", ctypes.c_int32),
    ]


class OduPhdRecord(ctypes.Structure):
    _fields_ = [("time", ctypes.c_int32), ("code", ctypes.c_uint16 * 6)]


class OduIpSettings(ctypes.Structure):
    _fields_ = [
        ("ipAddress", ctypes.c_uint32),
        ("subnetMask", ctypes.c_uint32),
        ("defaultGateway", ctypes.c_uint32),
        ("dhcp", ctypes.c_uint32),
    ]


class OduSensor(ctypes.Structure):
    _fields_ = [
        ("reserved", ctypes.c_uint32),
        ("adjustTime", ctypes.c_uint32),
        ("rangeLow", ctypes.c_float),
        ("rangeHigh", ctypes.c_float),
        ("offset", ctypes.c_float),
        ("gain", ctypes.c_float),
        ("zeroCode", ctypes.c_uint32),
        ("checksum", ctypes.c_uint32),
    ]


class OduApdRecord(ctypes.Structure):
    _fields_ = [
        ("time", ctypes.c_int32),
        ("value", ctypes.c_float * 5),
        ("relativeCode", ctypes.c_uint32),
    ]


RECORDS = (OduStatus, OduPhdRecord, OduIpSettings, OduSensor, OduApdRecord)
SIZES = {OduStatus: 376, OduPhdRecord: 16, OduIpSettings: 16, OduSensor: 32,
         OduApdRecord: 28}

for _record, _size in SIZES.items():
    if ctypes.sizeof(_record) != _size:  # a platform that packs differently
        raise ImportError(f"{_record.__name__} is {ctypes.sizeof(_record)} "
                          f"bytes here, the library's is {_size}")

PhdRing = OduPhdRecord * LOG_RING_SIZE
ApdRing = OduApdRecord * LOG_RING_SIZE
SensorArray = OduSensor * 6


def layout_lines():
    """Each record's size and field offsets, one "Record size N" and one
    "Record.field OFFSET" line each, as the C layout program prints them."""
    lines = []
    for record in RECORDS:
        lines.append(f"{record.__name__} size {ctypes.sizeof(record)}")
        for name, _ in record._fields_:
            lines.append(f"{record.__name__}.{name} {getattr(record, name).offset}")
    return lines
