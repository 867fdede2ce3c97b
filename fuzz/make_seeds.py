#!/usr/bin/env python3
"""Seed corpora for the fuzzers, made from the test fixtures and the example.

usage: make_seeds.py OUT_DIR   (writes OUT_DIR/words and OUT_DIR/run)
"""
import itertools
import os
import pathlib
import sys

root = pathlib.Path(__file__).resolve().parent.parent
out = pathlib.Path(sys.argv[1])
files = sorted(p for d in ("tests/fixtures", "examples") for p in (root / d).iterdir())
texts = [p.read_bytes() for p in files]

(out / "words").mkdir(parents=True, exist_ok=True)
for i, data in enumerate(texts):
    (out / "words" / f"seed{i}").write_bytes(data)

# A run's input: target switch, source length (2 bytes, little endian), source, target.
# Sources are cut to what the length can say.
sources = [t[:65535] for t in texts if b"AREA" in t.upper()] + [b"AREA t p DESC x\r\n"]
targets = [b""] + [t[:4096] for t in texts]
(out / "run").mkdir(parents=True, exist_ok=True)
for i, (source, target, switch) in enumerate(itertools.product(sources, targets, (0, 1))):
    seed = bytes([switch]) + len(source).to_bytes(2, "little") + source + target
    (out / "run" / f"seed{i}").write_bytes(seed)
