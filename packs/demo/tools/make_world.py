#!/usr/bin/env python3
"""Writes the world template's level.dat: the little-endian NBT the game reads (a 8-byte header of
storage version and length, then one compound). Deterministic."""
import os
import struct

PACK = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(PACK, "addons-src", "SkyIsland.mctemplate", "level.dat")

TAG_BYTE, TAG_INT, TAG_LONG, TAG_STRING, TAG_COMPOUND = 1, 3, 4, 8, 10


def name(s):
    b = s.encode("utf-8")
    return struct.pack("<H", len(b)) + b


def tag(kind, key, payload):
    return bytes([kind]) + name(key) + payload


def compound(key, items):
    return tag(TAG_COMPOUND, key, b"".join(items) + b"\x00")


def main():
    body = compound("", [
        tag(TAG_STRING, "LevelName", name("Sky Island")),
        tag(TAG_INT, "StorageVersion", struct.pack("<i", 10)),
        tag(TAG_INT, "GameType", struct.pack("<i", 0)),
        tag(TAG_INT, "Generator", struct.pack("<i", 2)),  # flat
        tag(TAG_INT, "Difficulty", struct.pack("<i", 1)),
        tag(TAG_INT, "SpawnX", struct.pack("<i", 0)),
        tag(TAG_INT, "SpawnY", struct.pack("<i", 80)),
        tag(TAG_INT, "SpawnZ", struct.pack("<i", 0)),
        tag(TAG_LONG, "RandomSeed", struct.pack("<q", 20240517)),
        tag(TAG_LONG, "LastPlayed", struct.pack("<q", 0)),
        tag(TAG_BYTE, "commandsEnabled", b"\x00"),
    ])
    with open(OUT, "wb") as f:
        f.write(struct.pack("<ii", 10, len(body)) + body)


if __name__ == "__main__":
    main()
