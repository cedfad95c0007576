// The dashboard: the fleet table and a unit's curves, from the JSON API
// of the server that sent this page. Routes live in the address's hash:
// #/ for the fleet, #/unit/NAME?from=T&to=T for a unit.
"use strict";

const $ = (selector) => document.querySelector(selector);
const CURVE_COLOUR = "#1565c0";
let charts = [];
window.oduCharts = charts; // for the browser tests

function isoTime(seconds) {
  if (seconds === null || seconds === undefined) return "";
  return new Date(seconds * 1000).toISOString().replace(".000Z", "Z");
}

function parseTime(text) {
  if (/^\d+$/.test(text)) return Number(text);
  const ms = Date.parse(/Z$|[+-]\d\d:?\d\d$/.test(text) ? text : text + "Z");
  return Number.isNaN(ms) ? null : Math.floor(ms / 1000);
}

async function getJson(path) {
  const answer = await fetch(path, { credentials: "same-origin" });
  const body = await answer.json().catch(() => ({}));
  if (!answer.ok) throw new Error(body.error || answer.status + " " + answer.statusText);
  return body;
}

function showError(error) {
  const box = $("#error");
  box.textContent = error ? String(error.message || error) : "";
  box.hidden = !error;
}

function cell(row, text, className) {
  const td = document.createElement("td");
  if (text instanceof Node) td.appendChild(text); else td.textContent = text;
  if (className) td.className = className;
  row.appendChild(td);
  return td;
}

function badge(text) {
  const span = document.createElement("span");
  span.className = "badge " + text;
  span.textContent = text;
  return span;
}

function outcome(visit) {
  if (!visit) return "";
  return visit.result === 0 ? "OK" : visit.result + " " + visit.resultName;
}

function offsetText(s) {
  return s === null || s === undefined ? "" : (s > 0 ? "+" : "") + s + " s";
}

// ---- fleet ----

const fleetSort = { key: "name", up: true };
let fleetUnits = [];

const fleetKeys = {
  name: (u) => u.name,
  serial: (u) => u.serial || "",
  visit: (u) => (u.lastVisit ? u.lastVisit.startedAt : ""),
  outcome: (u) => (u.lastVisit ? u.lastVisit.result : -1),
  fill: (u) => (u.status ? u.status.ringFill : -1),
  clock: (u) => (u.status && u.status.clockOffsetS !== null ? Math.abs(u.status.clockOffsetS) : -1),
  mode: (u) => (u.status ? u.status.mode : ""),
  period: (u) => (u.status ? u.status.periodS : -1),
};

function drawFleet() {
  const key = fleetKeys[fleetSort.key];
  const sorted = fleetUnits.slice().sort((a, b) => {
    const x = key(a), y = key(b);
    const order = x < y ? -1 : x > y ? 1 : a.name < b.name ? -1 : 1;
    return fleetSort.up ? order : -order;
  });
  const body = $("#fleet tbody");
  body.textContent = "";
  for (const u of sorted) {
    const tr = document.createElement("tr");
    tr.dataset.unit = u.name;
    if (u.failing) tr.classList.add("failing");
    if (u.stale) tr.classList.add("stale");
    const link = document.createElement("a");
    link.href = "#/unit/" + encodeURIComponent(u.name);
    link.textContent = u.name;
    const name = cell(tr, link);
    if (u.stale) name.appendChild(badge("stale"));
    if (u.failing) name.appendChild(badge("failing"));
    cell(tr, u.serial || "");
    cell(tr, u.lastVisit ? u.lastVisit.startedAt : "");
    const out = cell(tr, outcome(u.lastVisit));
    if (u.lastVisit && u.lastVisit.message) out.title = u.lastVisit.message;
    cell(tr, u.status ? (u.status.ringFill * 100).toFixed(1) + " %" : "");
    cell(tr, u.status ? offsetText(u.status.clockOffsetS) : "");
    cell(tr, u.status ? u.status.mode : "");
    cell(tr, u.status ? u.status.periodS + " s" : "");
    body.appendChild(tr);
  }
  for (const th of document.querySelectorAll("#fleet th")) {
    th.classList.toggle("sorted-up", th.dataset.key === fleetSort.key && fleetSort.up);
    th.classList.toggle("sorted-down", th.dataset.key === fleetSort.key && !fleetSort.up);
  }
}

async function showFleet() {
  $("#title").textContent = "";
  stopLive();
  live.unit = null;
  $("#live-toggle").checked = false;
  const answer = await getJson("api/units");
  fleetUnits = answer.units;
  drawFleet();
  $("#fleet-view").hidden = false;
}

for (const th of document.querySelectorAll("#fleet th")) {
  th.addEventListener("click", () => {
    fleetSort.up = fleetSort.key === th.dataset.key ? !fleetSort.up : true;
    fleetSort.key = th.dataset.key;
    drawFleet();
  });
}

// ---- unit ----

let unitInfo = null;
let syncing = false;

function unitPath(name) {
  return "api/units/" + encodeURIComponent(name);
}

function setCsvLink(name, from, to) {
  $("#csv").href = unitPath(name) + "/records.csv?from=" + Math.floor(from) + "&to=" + Math.ceil(to);
}

// Wheel zooms around the cursor; shift-drag pans.
function wheelAndPan(u) {
  const over = u.over;
  over.addEventListener("wheel", (e) => {
    e.preventDefault();
    const { min, max } = u.scales.x;
    const at = u.posToVal(e.offsetX, "x");
    const factor = e.deltaY < 0 ? 0.8 : 1.25;
    u.setScale("x", { min: at - (at - min) * factor, max: at + (max - at) * factor });
  }, { passive: false });
  over.addEventListener("mousedown", (e) => {
    if (!e.shiftKey) return;
    e.preventDefault();
    e.stopPropagation();
    const start = e.clientX, { min, max } = u.scales.x;
    const perPixel = (max - min) / u.bbox.width * devicePixelRatio;
    const move = (m) => {
      const shift = (m.clientX - start) * perPixel;
      u.setScale("x", { min: min - shift, max: max - shift });
    };
    const up = () => {
      document.removeEventListener("mousemove", move);
      document.removeEventListener("mouseup", up);
    };
    document.addEventListener("mousemove", move);
    document.addEventListener("mouseup", up);
  }, true);
}

// Time ticks in UTC on a 24-hour clock, the date under the first and at
// midnight.
function timeTicks(u, splits, axis, space, incr) {
  return splits.map((t, i) => {
    const iso = new Date(t * 1000).toISOString();
    const day = iso.slice(0, 10);
    const clock = incr < 60 ? iso.slice(11, 19) : iso.slice(11, 16);
    if (incr >= 86400) return day;
    return i === 0 || clock.startsWith("00:00") ? clock + "\n" + day : clock;
  });
}

function chartWidth() {
  const box = $("#charts").clientWidth || 1100;
  return Math.max(480, Math.floor(box >= 1076 ? (box - 12) / 2 : box));
}

function drawCharts(name, records) {
  for (const c of charts) c.destroy();
  charts.length = 0;
  const holder = $("#charts");
  holder.textContent = "";
  records.values.forEach((values, i) => {
    const channel = unitInfo.channels[i];
    const label = channel.name + (channel.unit ? " [" + channel.unit + "]" : "");
    const box = document.createElement("div");
    box.className = "chart";
    box.dataset.channel = i;
    const title = document.createElement("h3");
    title.textContent = label;
    box.appendChild(title);
    holder.appendChild(box);
    const u = new uPlot({
      width: chartWidth(),
      height: 200,
      tzDate: (ts) => uPlot.tzDate(new Date(ts * 1000), "Etc/UTC"),
      cursor: { sync: { key: "odu" } },
      scales: { x: { time: true } },
      series: [
        { label: "time (UTC)", value: (u, t) => (t === null ? "--" : isoTime(t)) },
        { label: label, stroke: CURVE_COLOUR, width: 1.5, spanGaps: false },
      ],
      axes: [{ values: timeTicks, space: 60 }, { size: 60 }],
      hooks: {
        setScale: [(chart, key) => {
          if (key !== "x" || syncing) return;
          const { min, max } = chart.scales.x;
          syncing = true;
          for (const other of charts) if (other !== chart) other.setScale("x", { min, max });
          syncing = false;
          setCsvLink(name, min, max);
        }],
      },
    }, [records.time, values], box);
    wheelAndPan(u);
    charts.push(u);
  });
}

function drawVisits(visits) {
  const body = $("#visits tbody");
  body.textContent = "";
  for (const v of visits) {
    const tr = document.createElement("tr");
    if (v.result !== 0) tr.classList.add("failing");
    cell(tr, v.startedAt || "");
    const out = cell(tr, outcome(v));
    if (v.message) out.title = v.message;
    cell(tr, v.stored === null ? "" : String(v.stored));
    const s = v.status;
    cell(tr, s ? offsetText(s.clockOffsetS) : "");
    cell(tr, s ? (s.ringFill * 100).toFixed(1) + " %" : "");
    cell(tr, s ? s.mode : "");
    cell(tr, s ? s.periodS + " s" : "");
    body.appendChild(tr);
  }
}

// ---- live values ----

const LIVE_POLL_MS = 1000;
const live = { unit: null, timer: null, generation: 0 };

function stopLive() {
  live.generation++;
  clearTimeout(live.timer);
  live.timer = null;
  $("#live").hidden = true;
  $("#live-state").textContent = "";
  $("#live-state").className = "";
}

function drawLiveHeader() {
  const head = $("#live thead tr");
  head.textContent = "";
  const th = (text) => { const e = document.createElement("th"); e.textContent = text; head.appendChild(e); };
  th("Measured (UTC)");
  for (const c of unitInfo.channels) th(c.name + (c.unit ? " [" + c.unit + "]" : ""));
}

function drawLive(answer) {
  const state = $("#live-state");
  if (answer.error) {
    state.className = "failing";
    state.textContent = answer.error.result + " " + answer.error.resultName +
      (answer.error.message ? " (" + answer.error.message + ")" : "") + "; retrying";
  } else {
    state.className = "";
    state.textContent = answer.state === "measuring" ? "every " + answer.everyS + " s" : answer.state + "\u2026";
  }
  const m = answer.measurement;
  if (!m) return;
  const row = $("#live tbody tr");
  row.textContent = "";
  cell(row, isoTime(answer.measuredAt)).id = "live-time";
  const values = m.values.concat([m.relativeCode]);
  values.forEach((v, i) => {
    const unit = unitInfo.channels[i] ? unitInfo.channels[i].unit : "";
    cell(row, v === null ? "\u2013" : v + (unit ? " " + unit : "")).className = "live-value";
  });
  $("#live").hidden = false;
}

function startLive(name) {
  stopLive();
  const generation = live.generation;
  drawLiveHeader();
  $("#live-state").textContent = "connecting\u2026";
  const poll = async () => {
    try {
      const answer = await getJson(unitPath(name) + "/live");
      if (generation !== live.generation) return;
      drawLive(answer);
    } catch (error) {
      if (generation !== live.generation) return;
      $("#live-state").className = "failing";
      $("#live-state").textContent = String(error.message || error);
    }
    live.timer = setTimeout(poll, LIVE_POLL_MS);
  };
  poll();
}

$("#live-toggle").addEventListener("change", (e) => {
  if (e.target.checked && live.unit) startLive(live.unit); else stopLive();
});

async function showUnit(name, query) {
  $("#title").textContent = name;
  unitInfo = await getJson(unitPath(name));
  const last = unitInfo.records.last !== null ? unitInfo.records.last : Math.floor(Date.now() / 1000);
  const to = query.has("to") ? parseTime(query.get("to")) : last;
  const from = query.has("from") ? parseTime(query.get("from")) : Math.max(0, to - 86400);
  if (from === null || to === null) throw new Error("a time such as 2026-01-05T10:00:00Z, please");
  const form = $("#range");
  form.from.value = isoTime(from);
  form.to.value = isoTime(to);
  const range = "?from=" + from + "&to=" + to;
  const [records, visits] = await Promise.all([
    getJson(unitPath(name) + "/records" + range),
    getJson(unitPath(name) + "/visits"),
  ]);
  $("#notice").textContent = records.truncated
    ? "Only the first " + records.count + " records of the range are shown; narrow it for the rest."
    : records.count === 0 ? "No records in this range." : records.count + " records.";
  $("#unit-view").hidden = false;
  // Off by default; a new range of the same unit leaves it as it was.
  if (live.unit !== name || !unitInfo.live) {
    stopLive();
    $("#live-toggle").checked = false;
  }
  live.unit = name;
  $("#live-box").hidden = !unitInfo.live;
  setCsvLink(name, from, to);
  drawCharts(name, records);
  drawVisits(visits.visits);
}

function goToRange(from, to) {
  const name = decodeURIComponent(location.hash.split("?")[0].slice("#/unit/".length));
  location.hash = "#/unit/" + encodeURIComponent(name) + "?from=" + from + "&to=" + to;
}

$("#range").addEventListener("submit", (e) => {
  e.preventDefault();
  const from = parseTime(e.target.from.value.trim());
  const to = parseTime(e.target.to.value.trim());
  if (from === null || to === null) return showError("a time such as 2026-01-05T10:00:00Z, please");
  goToRange(from, to);
});

for (const button of document.querySelectorAll("#range button[data-span]")) {
  button.addEventListener("click", () => {
    const r = unitInfo.records;
    if (r.last === null) return;
    if (button.dataset.span === "all") return goToRange(r.first, r.last);
    goToRange(Math.max(0, r.last - Number(button.dataset.span)), r.last);
  });
}

window.addEventListener("resize", () => {
  for (const c of charts) c.setSize({ width: chartWidth(), height: 200 });
});

// ---- routing ----

async function route() {
  document.body.dataset.ready = "";
  showError(null);
  $("#fleet-view").hidden = true;
  $("#unit-view").hidden = true;
  const [path, search] = (location.hash || "#/").slice(1).split("?");
  try {
    if (path.startsWith("/unit/")) {
      await showUnit(decodeURIComponent(path.slice(6)), new URLSearchParams(search || ""));
      document.body.dataset.ready = "unit";
    } else {
      await showFleet();
      document.body.dataset.ready = "fleet";
    }
  } catch (error) {
    showError(error);
    document.body.dataset.ready = "error";
  }
}

window.addEventListener("hashchange", route);
route();
