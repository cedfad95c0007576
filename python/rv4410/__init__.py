"""Administer RV4410 measuring units from Python through the RV4410
library (RV4410.dll on Windows, libRV4410.so on Linux).

    import rv4410
    with rv4410.Unit.network("10.0.0.5", password, port=2323) as unit:
        print(unit.status().serial)
        for record in unit.records(0, 100):
            print(record.time, record.codes)
"""

from ._library import ENV_LIBRARY, load_library
from ._progress import ProgressCallback
from ._records import LOG_RING_SIZE, TIME_INVALID
from .calibration import (adjust_sensor, check_firmware_file, check_sensor_sum,
                          convert, default_sensor, library_version,
                          set_sensor_sum)
from .errors import LibraryNotFoundError, OduError, result_name, result_text
from .types import (FAN_A, FAN_H, FAN_R, MODE_L, MODE_S, PFAIL_C, PFAIL_H,
                    Converted, Record, Sensor, Status)
from .unit import USER_TEXT_SIZE, Unit

__all__ = [
    "ENV_LIBRARY", "FAN_A", "FAN_H", "FAN_R", "LOG_RING_SIZE", "MODE_L",
    "MODE_S", "PFAIL_C", "PFAIL_H", "TIME_INVALID", "USER_TEXT_SIZE",
    "Converted", "LibraryNotFoundError", "OduError", "ProgressCallback",
    "Record", "Sensor", "Status", "Unit", "adjust_sensor",
    "check_firmware_file", "check_sensor_sum", "convert", "default_sensor",
    "library_version", "load_library", "result_name", "result_text",
    "set_sensor_sum",
]
__version__ = "3.2.0"
