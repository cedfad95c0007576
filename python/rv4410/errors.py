"""Failures of the library as Python exceptions."""

from ._result_table import RESULT_CODES, UNKNOWN_RESULT


def result_name(code: int) -> str:
    """The Windows name of a result code ("ERROR_INVALID_PASSWORD"), or
    "UNKNOWN"."""
    return RESULT_CODES.get(code, UNKNOWN_RESULT)[0]


def result_text(code: int) -> str:
    """What a result code means when this library returns it."""
    return RESULT_CODES.get(code, UNKNOWN_RESULT)[1]


class OduError(Exception):
    """A call into the library answered a result code other than 0."""

    def __init__(self, code: int, doing: str = "") -> None:
        self.code = code
        self.name = result_name(code)
        self.text = result_text(code)
        self.doing = doing
        message = f"{code} {self.name}: {self.text}"
        super().__init__(f"{doing}: {message}" if doing else message)


class LibraryNotFoundError(OSError):
    """The library file could not be found or loaded."""


def check(code: int, doing: str = "") -> None:
    if code != 0:
        raise OduError(code, doing)

