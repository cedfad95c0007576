"""Finding and loading the library, and the declarations of its exports."""

import ctypes
import ctypes.util
import os
import pathlib
import struct
import sys
import threading
from typing import List, Optional

from . import _records as r
from .errors import LibraryNotFoundError

ENV_LIBRARY = "RV4410_LIBRARY"
_WINDOWS = sys.platform == "win32"
_HERE = pathlib.Path(__file__).resolve().parent

u32, i32 = ctypes.c_uint32, ctypes.c_int32
P = ctypes.POINTER

# Linux builds only: the stand-in for a progress window.
PROGRESS_PROC = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_uint32,
                                 ctypes.c_size_t, ctypes.c_ssize_t)

# Export, result type, argument types.
_EXPORTS = [
    ("odu_GetDllVersion", None, [ctypes.c_char_p, i32]),
    ("odu_Open", u32, [P(i32), i32, ctypes.c_char_p, ctypes.c_char_p]),
    ("odu_Close", u32, [i32]),
    ("odu_GetStatus", u32, [i32, P(r.OduStatus)]),
    ("odu_GetSensor", u32, [i32, P(r.OduSensor)]),
    ("odu_GetUserText", u32, [i32, ctypes.c_char_p, i32]),
    ("odu_GetPHD", u32, [i32, P(r.OduPhdRecord), u32, u32]),
    ("odu_SetIpAddress", u32, [i32, P(r.OduIpSettings)]),
    ("odu_SetPassword", u32, [i32, ctypes.c_char_p]),
    ("odu_SetNtpServer", u32, [i32, ctypes.c_char_p]),
    ("odu_SetPeriod", u32, [i32, u32]),
    ("odu_SetMode", u32, [i32, i32]),
    ("odu_SetPfail", u32, [i32, i32]),
    ("odu_SetFanCtrl", u32, [i32, i32]),
    ("odu_SetTime", u32, [i32, i32]),
    ("odu_SetSensor", u32, [i32, P(r.OduSensor)]),
    ("odu_SetUserText", u32, [i32, ctypes.c_char_p]),
    ("odu_Reboot", u32, [i32]),
    ("odu_Factory", u32, [i32]),
    ("odu_Reset", u32, [i32]),
    ("odu_Start", u32, [i32, i32]),
    ("odu_Stop", u32, [i32]),
    ("odu_MeasurePHD", u32, [i32, P(r.OduPhdRecord)]),
    ("odu_SaveToFlash", u32, [i32]),
    ("odu_RestorFromFlash", u32, [i32]),
    ("odu_UpdateFirmware", u32, [i32, ctypes.c_char_p, ctypes.c_void_p, u32]),
    ("odu_SetSensorSum", u32, [P(r.OduSensor)]),
    ("odu_CheckSensorSum", u32, [P(r.OduSensor)]),
    ("odu_GetDefaultSensor", u32, [u32, P(r.OduSensor)]),
    ("odu_AdjustSensor", u32, [u32, P(r.OduSensor), P(ctypes.c_float)]),
    ("odu_PHDtoAPD", u32, [P(r.OduPhdRecord), P(r.OduApdRecord), u32, u32,
                           P(r.OduSensor)]),
    ("odu_CheckFirmwareFile", u32, [ctypes.c_char_p, P(i32), P(i32)]),
]
_HOST_WINDOWS = [
    ("odu_CreateProgressWindow", ctypes.c_void_p, [PROGRESS_PROC, ctypes.c_void_p]),
    ("odu_DestroyProgressWindow", None, [ctypes.c_void_p]),
]


def pe_bits(path: str) -> Optional[int]:
    """32 or 64 for a Windows x86 or x64 image, None for any other file."""
    try:
        with open(path, "rb") as f:
            head = f.read(64)
            if len(head) < 64 or head[:2] != b"MZ":
                return None
            f.seek(struct.unpack_from("<I", head, 0x3C)[0])
            pe = f.read(6)
    except OSError:
        return None
    if len(pe) < 6 or pe[:4] != b"PE\0\0":
        return None
    return {0x14C: 32, 0x8664: 64}.get(struct.unpack_from("<H", pe, 4)[0])


def python_bits() -> int:
    return struct.calcsize("P") * 8


def bitness_problem(path: str, bits: int) -> Optional[str]:
    """Why this Python cannot load the file at path, when its bitness or
    system is the reason; None otherwise."""
    dll = pe_bits(path)
    if dll is None:
        return None
    if not _WINDOWS:
        return (f"{path} is a {dll}-bit Windows DLL; on this system load "
                f"libRV4410.so")
    if dll != bits:
        return (f"{path} is a {dll}-bit DLL and this Python is {bits}-bit: "
                f"run the host with a {dll}-bit Python, or load the "
                f"{bits}-bit build of the library")
    return None


def _candidates(path: Optional[str]) -> List[str]:
    if path:
        return [path]
    if os.environ.get(ENV_LIBRARY):
        return [os.environ[ENV_LIBRARY]]
    names = ["RV4410.dll"] if _WINDOWS else ["libRV4410.so.3", "libRV4410.so"]
    # A copy beside the package first, then the system's search.
    found = [str(_HERE / n) for n in names if (_HERE / n).exists()]
    if _WINDOWS:
        located = ctypes.util.find_library("RV4410")
        found += [located] if located else names
    else:
        found += names
    return found


def _declare(lib: ctypes.CDLL) -> ctypes.CDLL:
    for name, result, args in _EXPORTS + ([] if _WINDOWS else _HOST_WINDOWS):
        function = getattr(lib, name)
        function.restype = result
        function.argtypes = args
    return lib


_lock = threading.Lock()
_loaded: Optional[ctypes.CDLL] = None


def load_library(path: Optional[str] = None) -> ctypes.CDLL:
    """The library, loaded once: from path, else from the file named by the
    RV4410_LIBRARY environment variable, else a copy beside this package,
    else the system's library search (RV4410.dll; libRV4410.so). A path
    given after the first load replaces the loaded library."""
    global _loaded
    with _lock:
        if _loaded is not None and path is None:
            return _loaded
        loader = ctypes.WinDLL if _WINDOWS else ctypes.CDLL
        tried = []
        for candidate in _candidates(path):
            problem = bitness_problem(candidate, python_bits())
            if problem:
                raise LibraryNotFoundError(problem)
            try:
                _loaded = _declare(loader(candidate))
                return _loaded
            except OSError as error:
                if getattr(error, "winerror", None) == 193:  # bad image format
                    raise LibraryNotFoundError(
                        f"{candidate} cannot be loaded by this {python_bits()}-bit "
                        f"Python: the DLL is of the other bitness (use the "
                        f"win32 DLL with a 32-bit Python, the x64 one with a "
                        f"64-bit Python)") from error
                tried.append(f"{candidate} ({error})")
        raise LibraryNotFoundError(
            "the RV4410 library was not found; set " + ENV_LIBRARY +
            " to its file or pass its path. Tried: " + "; ".join(tried))
