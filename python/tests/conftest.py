"""A simulated unit for the tests: odu-sim (ODU_SIM) on a free loopback
port and a pty, stopped by its PID when the session ends. The library comes
from RV4410_LIBRARY."""

import os
import subprocess

import pytest

PASSWORD = "sim-console-pw"


@pytest.fixture(scope="session")
def sim():
    """The unit's Telnet port and pty."""
    program = os.environ.get("ODU_SIM")
    if not program:
        pytest.skip("ODU_SIM names no odu-sim")
    # The password goes by the environment: other users read the argument list.
    sim = subprocess.Popen([program, "--telnet", "127.0.0.1:0", "--pty", "--baud", "0"],
                           env=dict(os.environ, ODU_SIM_PASSWORD=PASSWORD),
                           stdout=subprocess.PIPE, text=True)
    try:
        port = pty = None
        for line in sim.stdout:
            if line.startswith("odu-sim: telnet "):
                port = int(line.rsplit(":", 1)[1])
            if line.startswith("odu-sim: serial "):
                pty = line.split(" ", 2)[2].strip()
            if line.startswith("odu-sim: ready"):
                break
        assert port and pty, "odu-sim did not report its port and pty"
        yield port, pty
    finally:
        sim.terminate()
        sim.wait(timeout=20)


@pytest.fixture
def sim_port(sim):
    return sim[0]


@pytest.fixture
def unit(sim_port):
    import rv4410
    with rv4410.Unit.network("127.0.0.1", PASSWORD, port=sim_port) as unit:
        yield unit
