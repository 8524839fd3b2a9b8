#!/usr/bin/env python3
"""Writes archivio-prova.txt, the small archive the tests read (official text format).

60 draws, three a week from Thursday 2019/01/03, wheels in the official file order.
Cagliari and Genova start at draw 6 and Nazionale at draw 21, as they start late in the real
archive; Palermo misses draw 12 (a gap); the Bari line of draw 30 is written twice (an exact
repeat counts once). The numbers come from a fixed linear congruential generator, so the file
is the same on every machine: run it again only to change the fixture, and commit both.
"""
import datetime
import pathlib

DRAWS = 60
ORDER = ["BA", "CA", "FI", "GE", "MI", "NA", "PA", "RM", "RN", "TO", "VE"]
FIRST = {"CA": 6, "GE": 6, "RN": 21}
GAPS = {("PA", 12)}
REPEATED = ("BA", 30)

state = 20190103


def rand(n):
    """0..n-1 from a 31-bit linear congruential generator (the classic C constants)."""
    global state
    state = (state * 1103515245 + 12345) % 2**31
    return (state >> 8) % n


def five():
    urn = list(range(1, 91))
    for i in range(5):
        j = i + rand(90 - i)
        urn[i], urn[j] = urn[j], urn[i]
    return urn[:5]


def dates():
    d = datetime.date(2019, 1, 3)
    while True:
        if d.weekday() in (1, 3, 5):  # Tuesday, Thursday, Saturday
            yield d
        d += datetime.timedelta(days=1)


lines = []
for draw, day in zip(range(1, DRAWS + 1), dates()):
    for code in ORDER:
        if draw < FIRST.get(code, 1) or (code, draw) in GAPS:
            continue
        line = "\t".join([day.strftime("%Y/%m/%d"), code] + [str(n) for n in five()])
        lines.append(line)
        if (code, draw) == REPEATED:
            lines.append(line)

out = pathlib.Path(__file__).with_name("archivio-prova.txt")
out.write_text("\n".join(lines) + "\n", encoding="ascii")
