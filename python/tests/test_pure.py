"""Computations without a unit, the record layout, the library search."""

import datetime
import os
import shutil
import struct
import subprocess
import sys

import pytest

import rv4410
from rv4410 import _library, _records



def bits(value: float) -> int:
    return struct.unpack("<I", struct.pack("<f", value))[0]


def test_records_are_laid_out_as_the_c_header_declares():
    program = os.environ.get("ODU_RECORD_LAYOUT")
    if not program:
        pytest.skip("ODU_RECORD_LAYOUT names no layout program")
    c_side = subprocess.run([program], check=True, capture_output=True,
                            text=True).stdout.splitlines()
    assert _records.layout_lines() == c_side


def test_default_records_convert_to_the_known_values():
    sensors = [rv4410.default_sensor(channel) for channel in range(6)]
    moment = datetime.datetime(2024, 3, 5, 7, 8, 9, tzinfo=datetime.timezone.utc)
    valid = rv4410.Record(moment, (2048,) * 6)
    missing = rv4410.Record(None, (0x8000,) * 6)
    got = rv4410.convert([valid, missing], sensors)
    assert got[0].time == moment and got[1].time is None
    assert [bits(v) for v in got[0].values] == [
        0x422F8000, 0x4221519C, 0x41401CD8, 0x40948B37, 0x3E6B851E]
    assert got[0].relative_code == 2048
    assert [bits(v) for v in got[1].values] == [
        0x4479F99A, 0x4479F99A, 0x4479FFF0, 0x42C7FFF3, 0x411FFFF6]
    assert got[1].relative_code == 0xFFFF


def test_sensor_sums_wrap_and_are_checked():
    record = rv4410.Sensor(reserved=0xFFFFFFFF, adjust_time=1, gain=0.0)
    summed = rv4410.set_sensor_sum(record)
    assert summed.checksum == 0
    assert rv4410.check_sensor_sum(summed)
    assert not rv4410.check_sensor_sum(rv4410.Sensor(checksum=1, gain=0.0))


def test_adjustment_fits_one_channel_and_keeps_the_others():
    sensors = [rv4410.default_sensor(channel) for channel in range(6)]
    adjusted = rv4410.adjust_sensor(4, sensors, [0, 1, 0, 2])
    assert (adjusted[4].gain, adjusted[4].offset) == (2.0, 0.0)
    assert rv4410.check_sensor_sum(adjusted[4])
    assert adjusted[:4] == sensors[:4] and adjusted[5] == sensors[5]
    with pytest.raises(rv4410.OduError) as caught:
        rv4410.adjust_sensor(6, sensors, [0, 1, 0, 2])
    assert caught.value.code == 87


def _image(body):
    words = [0] * 64
    words[0], words[2], words[4] = 0x564C4F4D, 4 * len(body), 0x00030201
    words[37], words[38] = 0x3255444F, 0x20260105
    words += body + [(-sum(body)) & 0xFFFFFFFF]
    return struct.pack(f"<{len(words)}I", *words)


@pytest.mark.parametrize("content, expected", [
    (_image([1, 2, 3]), (0x20260105, 0x00030201)),
    (_image([1, 2, 3])[:-4] + b"\0\0\0\0", 13),
    (_image([])[:256], 13),
    (None, 2),
])
def test_firmware_file_check(tmp_path, content, expected):
    path = tmp_path / "image.bin"
    if content is not None:
        path.write_bytes(content)
    if isinstance(expected, tuple):
        assert rv4410.check_firmware_file(path) == expected
    else:
        with pytest.raises(rv4410.OduError) as caught:
            rv4410.check_firmware_file(path)
        assert caught.value.code == expected


def _pe(tmp_path, machine):
    path = tmp_path / f"{machine:x}.dll"
    head = bytearray(64)
    head[:2] = b"MZ"
    struct.pack_into("<I", head, 0x3C, 64)
    path.write_bytes(bytes(head) + b"PE\0\0" + struct.pack("<H", machine))
    return str(path)


@pytest.mark.parametrize("machine, python_bits, windows, says", [
    (0x14C, 64, True, "is a 32-bit DLL and this Python is 64-bit"),
    (0x8664, 32, True, "is a 64-bit DLL and this Python is 32-bit"),
    (0x14C, 32, True, None),
    (0x14C, 64, False, "Windows DLL; on this system load libRV4410.so"),
])
def test_a_dll_of_the_wrong_bitness_is_named_as_such(tmp_path, monkeypatch,
                                                     machine, python_bits,
                                                     windows, says):
    monkeypatch.setattr(_library, "_WINDOWS", windows)
    problem = _library.bitness_problem(_pe(tmp_path, machine), python_bits)
    assert problem is None if says is None else says in problem


def test_a_missing_library_names_the_setting(tmp_path):
    with pytest.raises(rv4410.LibraryNotFoundError, match="RV4410_LIBRARY"):
        rv4410.load_library(str(tmp_path / "libRV4410.so"))
    rv4410.load_library(os.environ.get("RV4410_LIBRARY"))  # back to the real one
    assert "Version 3" in rv4410.library_version()


def test_pip_installs_the_package_without_a_download(tmp_path):
    # From a copy: setuptools leaves build files beside the sources.
    source = tmp_path / "python"
    shutil.copytree(os.path.join(os.path.dirname(__file__), ".."), source,
                    ignore=shutil.ignore_patterns("tests", "__pycache__", "build",
                                                  "*.egg-info"))
    venv = tmp_path / "venv"
    # Debian's own pip and setuptools, lent by the system's site packages.
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages",
                    "--without-pip", str(venv)], check=True)
    python = str(venv / "bin" / "python")
    subprocess.run([python, "-m", "pip", "install", "-q", "--no-index",
                    "--no-cache-dir", str(source)], check=True, cwd=tmp_path)
    shown = subprocess.run(
        [python, "-c", "import rv4410; print(rv4410.__file__, rv4410.result_name(86))"],
        check=True, capture_output=True, text=True, cwd=tmp_path,
        env={**os.environ, "PYTHONPATH": ""}).stdout
    assert str(venv) in shown and "ERROR_INVALID_PASSWORD" in shown
