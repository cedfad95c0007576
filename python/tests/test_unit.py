"""The package against a simulated unit."""

import csv
import datetime
import io
import os
import subprocess
import sys

import pytest

import rv4410
from conftest import PASSWORD

UTC = datetime.timezone.utc


def test_status_has_python_types_and_the_port_setting_is_restored(sim_port):
    os.environ.pop("ODU_TELNET_PORT", None)
    with rv4410.Unit.network("127.0.0.1", PASSWORD, port=sim_port) as unit:
        assert "ODU_TELNET_PORT" not in os.environ
        status = unit.status()
    assert status.model == "RV44-10"
    assert status.ip_address == "192.168.0.10"
    assert status.subnet_mask == "255.255.255.0"
    assert len(status.mac_address) == 17
    assert (status.count, status.head, status.tail) == (15000, 0, 0)
    assert status.password == PASSWORD
    assert status.mode == rv4410.MODE_L and status.fan == rv4410.FAN_A
    assert status.time.tzinfo is not None and status.time.year >= 2024


def test_usb_reaches_the_unit_through_the_named_device(sim):
    os.environ.pop("ODU_SERIAL_PORT", None)
    with rv4410.Unit.usb(PASSWORD, device=sim[1]) as unit:
        assert unit.status().model == "RV44-10"
    assert "ODU_SERIAL_PORT" not in os.environ


def test_a_log_range_across_the_wrap_comes_back_in_ring_order(unit):
    records = unit.records(14990, 20)
    assert len(records) == 20
    times = [r.time for r in records]
    minute = datetime.timedelta(minutes=1)
    # Slot k of the full ring was logged a minute after slot k - 1, so the
    # ten slots after the wrap are the ring's oldest.
    assert all(b - a == minute for a, b in zip(times[:10], times[1:10]))
    assert all(b - a == minute for a, b in zip(times[10:], times[11:]))
    assert times[9] - times[10] == 14999 * minute
    assert all(len(r.codes) == 6 for r in records)

    pytest.importorskip("numpy")
    array = unit.records(14990, 20, as_array=True)
    assert array["time"].tolist() == [int(t.timestamp()) for t in times]
    # Flat, as a DataFrame needs it: one scalar column per field, each
    # named as the record's attribute that holds the same value.
    assert array.ndim == 1
    assert array.dtype.names == ("time",) + tuple("code%d" % i for i in range(6))
    assert all(array.dtype[name].shape == () for name in array.dtype.names)
    for i in range(6):
        name = "code%d" % i
        assert array[name].tolist() == [getattr(r, name) for r in records]
        assert array[name].tolist() == [r.codes[i] for r in records]
    pandas = pytest.importorskip("pandas")
    frame = pandas.DataFrame(array)
    assert list(frame.columns) == list(array.dtype.names)
    assert frame["code5"].tolist() == [r.code5 for r in records]


def test_records_beyond_what_the_unit_sends_are_not_made_up(unit):
    assert len(unit.records(0, 20000)) == 15000


@pytest.mark.parametrize("text", ["", "abc", "x" * 600, "Grüße, 50 °C",
                                  "y" * rv4410.USER_TEXT_SIZE],
                         ids=["empty", "short", "600", "8-bit", "full"])
def test_user_text_reads_back_as_written(unit, text):
    unit.set_user_text(text)
    assert unit.user_text() == text


@pytest.mark.parametrize("text", ["z" * (rv4410.USER_TEXT_SIZE + 1), "a\0b"],
                         ids=["too-long", "zero-byte"])
def test_user_text_that_would_be_cut_is_refused(unit, text):
    with pytest.raises(ValueError):
        unit.set_user_text(text)


def test_downloaded_records_convert_with_the_units_calibration(unit):
    records = unit.records(100, 5)
    converted = rv4410.convert(records, unit.sensors())
    assert [c.time for c in converted] == [r.time for r in records]
    # The simulated unit logs 5 to 19 degrees on channel 0, which converts
    # 3 degrees lower.
    assert all(0 < c.values[0] < 18 for c in converted)


def test_a_wrong_password_gives_its_code_name_and_text(sim_port):
    with pytest.raises(rv4410.OduError) as caught:
        rv4410.Unit.network("127.0.0.1", "not-the-password", port=sim_port)
    error = caught.value
    assert (error.code, error.name) == (86, "ERROR_INVALID_PASSWORD")
    assert error.text == "the unit rejected the console password"
    assert "86 ERROR_INVALID_PASSWORD" in str(error)


def test_settings_and_clock_reach_the_unit(unit):
    unit.set_period(120)
    moment = datetime.datetime(2025, 6, 1, 12, 30, 5, tzinfo=UTC)
    unit.set_time(moment)
    status = unit.status()
    assert status.period == 120
    assert abs(status.time - moment) < datetime.timedelta(seconds=5)
    unit.set_period(60)


def test_firmware_progress_reaches_the_callback(unit, tmp_path):
    seen = []
    with pytest.raises(rv4410.OduError) as caught:
        unit.update_firmware(tmp_path / "missing.bin",
                             lambda position, low, high: seen.append((position, low, high)))
    assert caught.value.code == 2
    assert seen == [(5, 0, 110), (10, 0, 110)]


def test_an_exception_in_the_progress_callback_reaches_the_caller(unit, tmp_path):
    def progress(position, low, high):
        raise KeyError(position)

    with pytest.raises(KeyError):
        unit.update_firmware(tmp_path / "missing.bin", progress)
    assert unit.status().model == "RV44-10"  # the connection is still usable


def test_a_closed_unit_refuses_calls(sim_port):
    unit = rv4410.Unit.network("127.0.0.1", PASSWORD, port=sim_port)
    unit.close()
    with pytest.raises(ValueError):
        unit.status()


def test_the_example_writes_the_last_hundred_records_as_csv(sim_port):
    example = os.path.join(os.path.dirname(__file__), "..", "..", "examples",
                           "python", "last_records.py")
    run = subprocess.run([sys.executable, example, "127.0.0.1", str(sim_port)],
                         capture_output=True, text=True, timeout=60,
                         env={**os.environ, "ODU_PASSWORD": PASSWORD})
    assert run.returncode == 0, run.stderr
    rows = list(csv.reader(io.StringIO(run.stdout)))
    assert rows[0][:2] == ["time", "code0"] and len(rows) == 101
    assert "RV44-10" in run.stderr
