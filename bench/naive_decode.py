#!/usr/bin/env python3
"""The straightforward alternative, for comparison in docs/performance.md: a one-pass script that
reads a KISS log byte by byte, keeps the telemetry frames, calibrates them and writes the CSV
with ordinary string formatting. It writes what corvane-decode writes under the C locale except
for the date form and exact-tie rounding, which a quick script does not bother with.

    bench/naive_decode.py build/bin/CorvaneCoef.csv LOG
"""
import sys
import time


def load_calibration(path):
    coef = [[0.0] * 6 for _ in range(130)]
    names = [""] * 130
    with open(path, encoding="latin-1") as f:
        for line in f:
            if line.startswith("NOTES"):
                break
            fields = line.rstrip("\r\n").replace(";", ",").split(",")
            c = int(round(float(fields[1])))
            names[c] = fields[2]
            coef[c] = [float(x) for x in fields[3:9]]
    return coef, names


def frames(data):
    frame, inside, esc = bytearray(), False, False
    for b in data:
        if b == 0xC0:
            if inside and frame:
                yield bytes(frame)
            frame, inside, esc = bytearray(), True, False
        elif not inside:
            continue
        elif esc:
            frame.append(0xC0 if b == 0xDC else 0xDB if b == 0xDD else b)
            esc = False
        elif b == 0xDB:
            esc = True
        else:
            frame.append(b)


def call(field):
    text = "".join(chr(b >> 1) for b in field[:6]).strip()
    ssid = (field[6] & 0x1E) >> 1
    return f"{text}-{ssid}" if ssid else text


def main():
    coef, names = load_calibration(sys.argv[1])
    log = sys.argv[2]
    with open(log, "rb") as f:
        data = f.read()
    out = [("Time;" + "".join(n + ";" for n in names[:78]) + "\r\n")]
    for fr in frames(data):
        if len(fr) < 21 or fr[0] == 9 or call(fr[1:8]) != "TLMI-1" or call(fr[8:15]) != "PACB-1":
            continue
        t = int.from_bytes(fr[17:21], "little")
        values = [0.0] * 130
        n = len(fr) + 1
        if n in (187, 256):
            for p in range(21, n - 1 - 2, 3):
                c, r = fr[p], fr[p + 1] + 256 * fr[p + 2]
                if c > 129:
                    continue
                if n == 256 and c in (1, 2) and r in (0, 4095):
                    values[c] = 0.0
                else:
                    a = coef[c]
                    values[c] = a[0] + a[1] * r + a[2] * r**2 + a[3] * r**3 + a[4] * r**4 + a[5] * r**5
        stamp = time.strftime("%d.%m.%Y %H:%M:%S", time.gmtime(t))
        out.append(stamp + ";" + "".join(f"{v:.2f};" for v in values[:78]) + "\r\n")
    with open(log.rsplit(".", 1)[0] + ".naive.csv", "w") as f:
        f.writelines(out)


if __name__ == "__main__":
    main()
