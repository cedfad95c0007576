#!/usr/bin/env python3
"""Prints a unit's status and writes its last 100 logged records, converted
with the unit's own calibration, as CSV to standard output.

    ODU_PASSWORD=... python3 last_records.py HOST [PORT]
"""

import csv
import os
import sys

import rv4410


def main(host: str, port: int = None) -> None:
    with rv4410.Unit.network(host, os.environ["ODU_PASSWORD"], port=port) as unit:
        status = unit.status()
        print(f"{status.model} {status.serial} at {status.ip_address}, "
              f"{status.count} records", file=sys.stderr)
        # head is the slot the next record goes to: the last 100 end before it.
        count = min(100, status.count)
        start = (status.head - count) % rv4410.LOG_RING_SIZE
        records = unit.records(start, count)
        converted = rv4410.convert(records, unit.sensors())
    out = csv.writer(sys.stdout)
    out.writerow(["time", "code0", "code1", "code2", "code3", "code4", "code5",
                  "value0", "value1", "value2", "value3", "value4", "relative5"])
    for raw, value in zip(records, converted):
        when = raw.time.isoformat() if raw.time else ""
        out.writerow([when, *raw.codes, *(f"{v:.4f}" for v in value.values),
                      value.relative_code])


if __name__ == "__main__":
    try:
        main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else None)
    except rv4410.OduError as error:
        sys.exit(f"last_records: {error}")
