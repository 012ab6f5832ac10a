#!/usr/bin/env python3
"""Writes sounds/click.wav: a soft 45 ms click (16-bit mono, 44.1 kHz). Deterministic."""
import math
import os
import struct

PACK = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RATE = 44100


def main():
    n = int(RATE * 0.045)
    samples = []
    for i in range(n):
        t = i / RATE
        envelope = math.exp(-t * 110) * min(1.0, i / 40.0)
        tone = 0.6 * math.sin(2 * math.pi * 1850 * t) + 0.4 * math.sin(2 * math.pi * 920 * t)
        samples.append(int(max(-1.0, min(1.0, tone * envelope * 0.7)) * 32767))
    data = struct.pack("<%dh" % n, *samples)
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16)
    header += b"data" + struct.pack("<I", len(data))
    path = os.path.join(PACK, "sounds", "click.wav")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(header + data)


if __name__ == "__main__":
    main()
