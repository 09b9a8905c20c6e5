#!/usr/bin/env python3
"""Prints every character beyond ASCII that the game can show: its strings, names, level and
theme files and the texts written in its sources. The web build's font keeps only these."""
import pathlib
import sys

root = pathlib.Path(sys.argv[1])
chars = set()
for pattern in ("assets/**/*.json", "assets/**/*.txt", "src/**/*.cpp", "src/**/*.h"):
    for path in root.glob(pattern):
        chars.update(c for c in path.read_text(encoding="utf-8", errors="ignore") if ord(c) > 0x7E)
# Characters the game draws in place of a missing one, and the full-width forms of ASCII.
chars.update("\ufffd\u3000")
chars.update(chr(c) for c in range(0xFF01, 0xFF5F))
sys.stdout.write("".join(sorted(chars)) + "\n")
