#!/usr/bin/python3
"""The dashboard in headless Chromium, driven over its DevTools protocol:
simulated units collected into SQLite by `odu collect`, served by
`odu serve`, the page loaded and looked at (console, fleet table, curves
in a screenshot, a gap where a value is missing, the CSV of the range).

Usage: dashboard_browser_test.py --odu ODU --sim ODU_SIM [--out DIR]
Chromium: $ODU_CHROMIUM, else chromium on PATH."""

import argparse
import base64
import io
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

import websocket  # python3-websocket
from PIL import Image  # python3-pil

ARGS = None
CURVE = (0x15, 0x65, 0xC0)  # the page's curve colour
BOUND_S = 20  # every wait below


def wait_for(what, check, bound=BOUND_S):
    until = time.monotonic() + bound
    while time.monotonic() < until:
        value = check()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


def free_closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Processes:
    """Children stopped by PID, whatever happens."""

    def __init__(self):
        self.children = []

    def start(self, args, out_path, env=None):
        out = open(out_path, "wb")
        child = subprocess.Popen(args, stdout=out, stderr=subprocess.STDOUT,
                                 stdin=subprocess.DEVNULL, env=env)
        out.close()
        self.children.append(child)
        return child

    def stop_all(self):
        for child in reversed(self.children):
            if child.poll() is None:
                child.terminate()
                try:
                    child.wait(5)
                except subprocess.TimeoutExpired:
                    child.kill()
                    child.wait()


def line_from(path, prefix, child):
    def found():
        if child.poll() is not None:
            with open(path, errors="replace") as f:
                raise AssertionError(path + ": exited early:\n" + f.read())
        with open(path, errors="replace") as f:
            for line in f:
                if line.startswith(prefix):
                    return line.strip()
        return None
    return wait_for(prefix + " in " + path, found)


class DevTools:
    """One page of the browser over the DevTools protocol."""

    def __init__(self, ws_url):
        self.ws = websocket.create_connection(ws_url, timeout=BOUND_S,
                                              suppress_origin=True)
        self.next_id = 0
        self.events = []

    def call(self, method, **params):
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method,
                                 "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise AssertionError(method + ": " + str(message["error"]))
                return message.get("result", {})
            self.events.append(message)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression,
                           returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise AssertionError(expression + ": " +
                                 json.dumps(result["exceptionDetails"]))
        return result["result"].get("value")

    def errors(self):
        """Console errors, uncaught exceptions and failed loads so far."""
        found = []
        for e in self.events:
            method, p = e.get("method"), e.get("params", {})
            if method == "Runtime.exceptionThrown":
                found.append(json.dumps(p["exceptionDetails"])[:300])
            elif method == "Runtime.consoleAPICalled" and p["type"] in (
                    "error", "assert"):
                found.append(json.dumps(p["args"])[:300])
            elif method == "Log.entryAdded" and p["entry"]["level"] == "error":
                found.append(p["entry"].get("text", "") + " " +
                             p["entry"].get("url", ""))
        return found

    def open(self, url, ready):
        # A new address may only change the hash, in the same document:
        # the state the last one left must not pass for the new one's.
        self.evaluate("document.body && (document.body.dataset.ready = 'left')")
        self.call("Page.navigate", url=url)
        wait_for(url, lambda: self.evaluate(
            "document.body && document.body.dataset.ready") in (ready, "error"))
        state = self.evaluate("document.body.dataset.ready")
        if state != ready:
            raise AssertionError(url + ": " + str(self.evaluate(
                "document.querySelector('#error').textContent")))

    def screenshot(self, box):
        """The page area box (page CSS pixels) as an RGB image."""
        shot = self.call("Page.captureScreenshot", format="png",
                         captureBeyondViewport=True,
                         clip=dict(box, scale=1))
        return Image.open(io.BytesIO(base64.b64decode(shot["data"]))).convert(
            "RGB")


def is_curve(pixel):
    r, g, b = pixel
    return b > 120 and b - r > 70 and b - g > 30


def curve_pixels_in_columns(image, x0, x1):
    x0, x1 = max(0, int(x0)), min(image.width, int(x1) + 1)
    return sum(1 for x in range(x0, x1) for y in range(image.height)
               if is_curve(image.getpixel((x, y))))


class Dashboard(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.procs = Processes()
        try:
            cls._start()
        except BaseException:
            cls.procs.stop_all()
            raise

    @classmethod
    def _start(cls):
        cls.dir = tempfile.mkdtemp(prefix="odu-serve-browser-")
        d = cls.dir
        with open(os.path.join(d, "password"), "w") as f:
            f.write("secret\n")
        os.chmod(os.path.join(d, "password"), 0o600)
        # Two units with a log, one that refuses: the fleet shows it failing.
        cls.units = {"north": (7, 5000), "south": (8, 1200)}
        toml = ""
        for name, (seed, records) in cls.units.items():
            out = os.path.join(d, name + ".out")
            # The password goes by a file: other users read the argument
            # list.
            child = cls.procs.start([ARGS.sim, "--telnet", "127.0.0.1:0",
                                     "--seed", str(seed), "--records",
                                     str(records), "--password-file",
                                     os.path.join(d, "password")], out)
            port = line_from(out, "odu-sim: telnet ", child).rsplit(":", 1)[1]
            toml += ('[units.%s]\nhost = "127.0.0.1:%s"\npassword_file = "%s"\n'
                     'timeout_ms = 2000\n\n' % (name, port,
                                               os.path.join(d, "password")))
        toml += ('[units.gone]\nhost = "127.0.0.1:%d"\npassword_file = "%s"\n'
                 % (free_closed_port(), os.path.join(d, "password")))
        with open(os.path.join(d, "units.toml"), "w") as f:
            f.write(toml)
        env = dict(os.environ)
        env.pop("ODU_PASSWORD", None)
        db = "sqlite:" + os.path.join(d, "collect.sqlite")
        subprocess.run([ARGS.odu, "collect", "--config",
                        os.path.join(d, "units.toml"), "--db", db], env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=60)

        serve_out = os.path.join(d, "serve.out")
        serve = cls.procs.start([ARGS.odu, "serve", "--db", db, "--listen",
                                 "127.0.0.1:0", "--config",
                                 os.path.join(d, "units.toml"),
                                 "--live-every", "2"], serve_out)
        cls.base = line_from(serve_out, "odu serve: http://",
                             serve).split()[2].rstrip("/")

        chromium = os.environ.get("ODU_CHROMIUM") or shutil.which("chromium")
        if not chromium:
            raise AssertionError("no chromium on PATH (set ODU_CHROMIUM)")
        profile = os.path.join(d, "chromium-profile")
        flags = ["--headless", "--disable-gpu", "--disable-quic",
                 "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + profile, "--remote-debugging-port=0",
                 "--window-size=1280,1800", "--hide-scrollbars"]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium will not start as root
        browser = cls.procs.start([chromium] + flags + ["about:blank"],
                                  os.path.join(d, "chromium.out"))
        port_file = os.path.join(profile, "DevToolsActivePort")
        def devtools_port():
            if browser.poll() is not None:
                with open(os.path.join(d, "chromium.out"), errors="replace") as f:
                    raise AssertionError("chromium exited:\n" + f.read())
            if not os.path.exists(port_file):
                return None
            with open(port_file) as f:
                return f.read().split("\n")[0]
        port = wait_for("DevToolsActivePort", devtools_port)

        def page_target():
            with urllib.request.urlopen("http://127.0.0.1:%s/json/list" % port,
                                        timeout=5) as r:
                pages = [t for t in json.load(r) if t["type"] == "page"]
            return pages and pages[0]["webSocketDebuggerUrl"]
        cls.page = DevTools(wait_for("a page target", page_target))
        for domain in ("Page", "Runtime", "Log"):
            cls.page.call(domain + ".enable")

    @classmethod
    def tearDownClass(cls):
        cls.page.ws.close()
        cls.procs.stop_all()
        shutil.rmtree(cls.dir, ignore_errors=True)

    def api(self, path):
        with urllib.request.urlopen(self.base + path, timeout=5) as r:
            return json.load(r)

    def assertNoPageErrors(self):
        self.assertEqual(self.page.errors(), [])

    def test_fleet_table_shows_every_unit_marks_the_failing_and_sorts(self):
        self.page.open(self.base + "/", "fleet")
        rows = self.page.evaluate(
            "[...document.querySelectorAll('#fleet tbody tr')].map(r => "
            "[r.dataset.unit, r.className, r.cells[3].textContent])")
        self.assertEqual([r[0] for r in rows], ["gone", "north", "south"])
        self.page.screenshot(self.page.evaluate(
            "(() => { const r = document.querySelector('#fleet-view')"
            ".getBoundingClientRect(); return {x: r.left, y: r.top, "
            "width: r.width, height: r.height}; })()")).save(
                os.path.join(ARGS.out, "fleet-page.png"))
        self.assertIn("failing", rows[0][1])
        self.assertEqual(rows[0][2], "10061 WSAECONNREFUSED")
        self.assertEqual([r[2] for r in rows[1:]], ["OK", "OK"])
        for r in rows[1:]:
            self.assertNotIn("failing", r[1])
        self.page.evaluate("document.querySelector('#fleet th').click()")
        order = self.page.evaluate(
            "[...document.querySelectorAll('#fleet tbody tr')]"
            ".map(r => r.dataset.unit)")
        self.assertEqual(order, ["south", "north", "gone"])
        self.assertNoPageErrors()

    def chart_boxes(self):
        """Each chart's plot area: page box and the uPlot x positions."""
        return self.page.evaluate("""window.oduCharts.map(u => {
            const r = u.over.getBoundingClientRect();
            return {x: r.left + scrollX, y: r.top + scrollY,
                    width: r.width, height: r.height};
        })""")

    def test_unit_page_draws_six_curves(self):
        self.page.open(self.base + "/#/unit/north", "unit")
        boxes = self.chart_boxes()
        self.assertEqual(len(boxes), 6)
        whole = self.page.evaluate(
            "(() => { const r = document.querySelector('#charts')"
            ".getBoundingClientRect(); return {x: r.left + scrollX, "
            "y: r.top + scrollY, width: r.width, height: r.height}; })()")
        self.page.screenshot(whole).save(os.path.join(ARGS.out,
                                                      "unit-page.png"))
        for i, box in enumerate(boxes):
            image = self.page.screenshot(box)
            drawn = curve_pixels_in_columns(image, 0, image.width)
            # A curve across the plot marks at least a pixel a column.
            self.assertGreater(drawn, image.width * 0.8, "channel %d" % i)
        visits = self.page.evaluate(
            "document.querySelectorAll('#visits tbody tr').length")
        self.assertEqual(visits, 1)
        self.assertNoPageErrors()

    def test_missing_value_is_a_gap_not_a_spike(self):
        unit = self.api("/api/units/north")
        whole = self.api("/api/units/north/records?from=%d&to=%d" % (
            unit["records"]["first"], unit["records"]["last"]))
        times = whole["time"]
        missing = [(c, k) for c, values in enumerate(whole["values"])
                   for k in range(10, len(times) - 10) if values[k] is None
                   and all(v is not None for v in values[k - 10:k])
                   and all(v is not None for v in values[k + 1:k + 11])]
        self.assertTrue(missing, "the simulated units log no missing value")
        channel, k = missing[0]
        self.page.open(self.base + "/#/unit/north?from=%d&to=%d" % (
            times[k - 10], times[k + 10]), "unit")
        box = self.chart_boxes()[channel]
        image = self.page.screenshot(box)
        image.save(os.path.join(ARGS.out, "gap.png"))
        scale = image.width / box["width"]
        x = lambda t: self.page.evaluate(
            "window.oduCharts[%d].valToPos(%d, 'x')" % (channel, t)) * scale
        step = x(times[k + 1]) - x(times[k])
        self.assertGreater(step, 10)
        # Nothing drawn across the missing record; the curve on both sides.
        self.assertEqual(curve_pixels_in_columns(
            image, x(times[k]) - step / 3, x(times[k]) + step / 3), 0)
        for side in (k - 3, k + 3):
            self.assertGreater(curve_pixels_in_columns(
                image, x(times[side]) - 2, x(times[side]) + 2), 0)
        self.assertNoPageErrors()

    def test_csv_link_downloads_the_shown_range(self):
        unit = self.api("/api/units/south")
        last = unit["records"]["last"]
        self.page.open(self.base + "/#/unit/south?from=%d&to=%d" % (
            last - 3600, last), "unit")
        csv = self.page.evaluate(
            "fetch(document.querySelector('#csv').href).then(r => r.text())")
        lines = csv.strip().split("\n")
        self.assertTrue(lines[0].startswith("unit,serial,slot,time,temperature_C"))
        self.assertEqual(len(lines) - 1, 61)  # a record a minute, both ends
        self.assertNoPageErrors()

    def live_text(self, selector):
        return self.page.evaluate(
            "(() => { const e = document.querySelector('%s'); "
            "return e ? e.textContent : ''; })()" % selector)

    def test_live_panel_shows_values_that_change(self):
        self.page.open(self.base + "/#/unit/north", "unit")
        self.assertFalse(self.page.evaluate(
            "document.querySelector('#live-toggle').checked"))
        self.assertTrue(self.page.evaluate(
            "document.querySelector('#live').hidden"))
        self.page.evaluate("document.querySelector('#live-toggle').click()")
        row = lambda: self.live_text("#live tbody tr")
        first = wait_for("a live measurement", lambda: self.page.evaluate(
            "!document.querySelector('#live').hidden") and row())
        values = self.page.evaluate(
            "[...document.querySelectorAll('#live .live-value')]"
            ".map(c => c.textContent)")
        self.assertEqual(len(values), 6)
        self.assertTrue(values[0].endswith("\u00b0C"), values)
        wait_for("a newer live measurement", lambda: row() != first)
        self.page.evaluate("document.querySelector('#live-toggle').click()")
        self.assertTrue(self.page.evaluate(
            "document.querySelector('#live').hidden"))

        # A unit that refuses shows the result code's name.
        self.page.open(self.base + "/#/unit/gone", "unit")
        self.page.evaluate("document.querySelector('#live-toggle').click()")
        wait_for("the failure's name", lambda: "WSAECONNREFUSED" in
                 self.live_text("#live-state"))
        self.page.evaluate("document.querySelector('#live-toggle').click()")
        self.assertNoPageErrors()


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--odu", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--out", default=".")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
