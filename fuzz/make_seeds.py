#!/usr/bin/env python3
"""Seed corpora for the fuzzers, made from the test fixtures and the example.

usage: make_seeds.py OUT_DIR   (writes OUT_DIR/words, OUT_DIR/run, OUT_DIR/list and OUT_DIR/index)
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

# An index's input: a byte of how it is read (bit 0 Maximus, 1 a check, 2 names
# by tag, 3 a short name cut, 4 UTF-8 names), the file.
(out / "index").mkdir(parents=True, exist_ok=True)
for i, (data, how) in enumerate(itertools.product(texts, (0, 1, 3, 7, 26, 31))):
    (out / "index" / f"seed{i}").write_bytes(bytes([how]) + data[:16384])

# A run's input: target layout (0 Tornado, 1 Maximus, 2 Synchronet), source length (2 bytes, little endian), source, target.
# Sources are cut to what the length can say.
sources = [t[:65535] for t in texts if b"AREA" in t.upper()] + [b"AREA t p DESC x\r\n"]
# UTF-8 lists whose names hold what the BBS would read as structure, were it
# decoded loosely: overlong forms of a line feed, a double quote, 0x1A and ESC,
# a surrogate and a code point above U+10FFFF; a no-break space (0xFF, a
# separator, in code page 866); and a description whose 255-byte cut leaves a
# blank that shrinks into a Maximus name when converted.
bom = b"\xef\xbb\xbf"
for bad in (b"\xe0\x80\x8a", b"\xe0\x80\xa2", b"\xe0\x80\x9a", b"\xe0\x80\x9b",
            b"\xc0\x8a", b"\xed\xa0\x80", b"\xf4\x90\x80\x80"):
    sources.append(bom + b"AREA g c:\\g\\ DESC Good" + bad + b"[FileArea]" + bad +
                   b"Name Hijacked\r\nAREA u c:\\u" + bad + b"etc\\ DESC Upload\r\n")
sources.append(bom + b"AREA n c:\\n\\ DESC No\xc2\xa0break \xc2\xa0space\xc2\xa0\r\n")
sources.append(bom + b"AREA s c:\\s\\ DESC " + "\u2550".encode() * 84 + b" x yz\r\n")
# Characters code page 866 lacks: substitutes (to ASCII, to a letter of its own,
# a blank, nothing) in a name, a tag and a path, and one with none.
sources.append(bom + "AREA caf\u00e9 c:\\\u2014\\ DESC \u201cFoo\u201d \u2014 \u0491\u2026"
               "\u202f\u00ad\u2003end\u2007\r\nAREA t\u2007 c:\\t\\ DESC \u2603\r\n".encode())
# A "%" where SILT begins a remark, and an environment variable to Tornado.
sources.append(b"AREA p c:\\a%b\\ DESC 100% free AREA e c:\\%temp%\\ DESC Env\r\n")
cp866_files = [b"[FileArea]\r\nName \"\x8e\xab\xa4\"\r\n",
               b"FileArea 1\r\n   Desc \x8e\xab\xa4\r\nEnd FileArea\r\n"]
# Synchronet files: a library with a code prefix, areas found by area_tag, by
# short name and by code, a remark, an area of no library.
synchronet_files = [b"[lib:FidoNet]\ncode_prefix=FN_\n[dir:FidoNet:T]\narea_tag=t\n"
                    b"[dir:FidoNet:GAMES]\nname=Dos games\n;area_tag=x\n",
                    b"[lib:Main]\r\n[dir:Main:TAG]\r\n[dir:Other:X]\r\n"]
# A file whose first window is ASCII, its charset told past it; a Maximus file
# that ends inside an area.
ascii_start = b"; " + b"a" * 70000 + b"\r\n"
targets = ([b""] + cp866_files + synchronet_files + [ascii_start + f for f in cp866_files] +
           [b"FileArea 1\r\n   Desc Open\r\n"] + [t[:4096] for t in texts])
# Paths at and past what the BBS reads of a line or keeps of a value (103
# bytes in a Maximus area, 71 for a Tornado file list), one ending in END
# that SILT would read as the end of the area, one holding a "%"; and a file
# whose first window ends inside a code page 866 letter shaped as a UTF-8
# lead byte.
for length in (71, 72, 103, 104):
    sources.append(b"AREA l c:\\" + b"a" * (length - 7) + b"\\end\r\nAREA s c:\\s\\\r\n")
sources.append(b"AREA p c:\\50%off\\ DESC Sale\r\n")
old_area = b"[FileArea]\r\nName \"Old\"\r\n"
cut_file = old_area + b"; " + b"a" * (65535 - len(old_area) - 2) + b"\xe0\xe3\r\n"
targets.append(cut_file)
(out / "run").mkdir(parents=True, exist_ok=True)
for i, (source, target, switch) in enumerate(itertools.product(sources, targets, (0, 1, 2))):
    seed = bytes([switch]) + len(source).to_bytes(2, "little") + source + target
    (out / "run" / f"seed{i}").write_bytes(seed)

# A list's input: a byte of settings (window, file charset, --strict, rules),
# then the list: every list of the runs' seeds, each through windows of other
# sizes, and lists that hold what a reader of windows trips over.
sources += [b"area t c:\\t\\ desc one ; two\rAREA u\r\n\x1aAREA v c:\\v\\\r\n",
            bom + b"Area t c:\\f\\a\\ DESC \xd0\x9f\xc2\xa0x" + "\u2014".encode() * 90 + b"\nAREA",
            b"AREA t c:\\t\\ DESC " + b"\xe0" * 300 + b" end LiNkS 2:5020/1\r\n"]
(out / "list").mkdir(parents=True, exist_ok=True)
for i, (source, settings) in enumerate(itertools.product(sources, (0, 3, 8, 13, 0x57, 0xAF, 0xFF))):
    (out / "list" / f"seed{i}").write_bytes(bytes([settings]) + source)
