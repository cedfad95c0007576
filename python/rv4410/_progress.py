"""A window for the library's progress messages that calls a Python
function: on Windows a message-only window, elsewhere the library's own
stand-in (odu_CreateProgressWindow)."""

import ctypes
import sys
from typing import Callable, Optional

from . import _library

# progress(position, low, high): a position within the range low..high.
ProgressCallback = Callable[[int, int, int], None]

MESSAGE = 0x8001  # WM_APP + 1


class ProgressWindow:
    """Used as a context manager around one firmware call; `handle` is the
    HWND to pass. An exception raised by the callback is kept and raised
    again by `rethrow` once the call has returned."""

    def __init__(self, lib: ctypes.CDLL, callback: Optional[ProgressCallback]):
        self._lib = lib
        self._callback = callback
        self._range = (0, 0)
        self._error: Optional[BaseException] = None
        self.handle: Optional[int] = None
        self._keep = None

    def _message(self, wparam: int, lparam: int) -> None:
        if wparam == 1:
            self._range = (lparam & 0xFFFF, (lparam >> 16) & 0xFFFF)
            return
        position = ((lparam & 0xFFFF) ^ 0x8000) - 0x8000
        if self._error is None:
            try:
                self._callback(position, *self._range)
            except BaseException as error:  # raised again after the call
                self._error = error

    def __enter__(self) -> "ProgressWindow":
        if self._callback is None:
            return self
        if sys.platform == "win32":
            self.handle, self._keep = _win32_window(self._message)
        else:
            def proc(_context, message, wparam, lparam):
                if message == MESSAGE:
                    self._message(wparam, lparam)
            self._keep = _library.PROGRESS_PROC(proc)
            self.handle = self._lib.odu_CreateProgressWindow(self._keep, None)
            if not self.handle:
                raise MemoryError("no progress window")
        return self

    def __exit__(self, *exc) -> None:
        if self.handle:
            if sys.platform == "win32":
                self._keep[-1]()  # destroys the window and its class
            else:
                self._lib.odu_DestroyProgressWindow(self.handle)
        self.handle = None

    def rethrow(self) -> None:
        if self._error is not None:
            raise self._error


def _win32_window(on_message):
    from ctypes import wintypes
    user32 = ctypes.WinDLL("user32", use_last_error=True)
    kernel32 = ctypes.WinDLL("kernel32")
    lresult = ctypes.c_ssize_t
    wndproc = ctypes.WINFUNCTYPE(lresult, wintypes.HWND, wintypes.UINT,
                                 wintypes.WPARAM, wintypes.LPARAM)
    user32.DefWindowProcW.restype = lresult
    user32.DefWindowProcW.argtypes = [wintypes.HWND, wintypes.UINT,
                                      wintypes.WPARAM, wintypes.LPARAM]

    class WNDCLASSW(ctypes.Structure):
        _fields_ = [("style", wintypes.UINT), ("lpfnWndProc", wndproc),
                    ("cbClsExtra", ctypes.c_int), ("cbWndExtra", ctypes.c_int),
                    ("hInstance", wintypes.HINSTANCE), ("hIcon", wintypes.HICON),
                    ("hCursor", wintypes.HANDLE), ("hbrBackground", wintypes.HBRUSH),
                    ("lpszMenuName", wintypes.LPCWSTR),
                    ("lpszClassName", wintypes.LPCWSTR)]

    def proc(hwnd, message, wparam, lparam):
        if message == MESSAGE:
            on_message(wparam, lparam)
            return 0
        return user32.DefWindowProcW(hwnd, message, wparam, lparam)

    callback = wndproc(proc)
    name = f"rv4410.progress.{id(callback):x}"
    kernel32.GetModuleHandleW.restype = wintypes.HMODULE
    kernel32.GetModuleHandleW.argtypes = [wintypes.LPCWSTR]
    user32.RegisterClassW.argtypes = [ctypes.POINTER(WNDCLASSW)]
    user32.DestroyWindow.argtypes = [wintypes.HWND]
    user32.UnregisterClassW.argtypes = [wintypes.LPCWSTR, wintypes.HINSTANCE]
    instance = kernel32.GetModuleHandleW(None)
    window_class = WNDCLASSW(lpfnWndProc=callback, hInstance=instance,
                             lpszClassName=name)
    if not user32.RegisterClassW(ctypes.byref(window_class)):
        raise ctypes.WinError(ctypes.get_last_error())
    user32.CreateWindowExW.restype = wintypes.HWND
    user32.CreateWindowExW.argtypes = [
        wintypes.DWORD, wintypes.LPCWSTR, wintypes.LPCWSTR, wintypes.DWORD,
        ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_int, wintypes.HWND,
        wintypes.HMENU, wintypes.HINSTANCE, wintypes.LPVOID]
    hwnd_message = wintypes.HWND(-3)  # a message-only window
    hwnd = user32.CreateWindowExW(0, name, name, 0, 0, 0, 0, 0, hwnd_message,
                                  None, instance, None)
    if not hwnd:
        raise ctypes.WinError(ctypes.get_last_error())
    def destroy():
        user32.DestroyWindow(hwnd)
        user32.UnregisterClassW(name, instance)

    return hwnd, (callback, window_class, destroy)
