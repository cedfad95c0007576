"""A simulated unit for the tests: odu-sim (ODU_SIM) on a free loopback
port, stopped by its PID when the session ends. The library comes from
RV4410_LIBRARY."""

import os
import subprocess

import pytest

PASSWORD = "sim-console-pw"


@pytest.fixture(scope="session")
def sim_port():
    program = os.environ.get("ODU_SIM")
    if not program:
        pytest.skip("ODU_SIM names no odu-sim")
    sim = subprocess.Popen([program, "--telnet", "127.0.0.1:0", "--password", PASSWORD],
                           stdout=subprocess.PIPE, text=True)
    try:
        port = None
        for line in sim.stdout:
            if line.startswith("odu-sim: telnet "):
                port = int(line.rsplit(":", 1)[1])
            if line.startswith("odu-sim: ready"):
                break
        assert port, "odu-sim did not report its port"
        yield port
    finally:
        sim.terminate()
        sim.wait(timeout=20)


@pytest.fixture
def unit(sim_port):
    import rv4410
    with rv4410.Unit.network("127.0.0.1", PASSWORD, port=sim_port) as unit:
        yield unit
