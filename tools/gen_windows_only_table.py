#!/usr/bin/env python3
"""Writes src/windows_only_table.inc: the characters that Windows code page
932 adds to Shift_JIS (NEC's row 13 at lead byte 0x87, NEC's selection of
IBM's extensions at 0xED-0xEE, IBM's extensions at 0xFA-0xFC), in the form of
src/shift_jis_table.inc. The list reader names such a character when it
refuses a list saved by a Windows editor.

Python's "cp932" codec holds the table. Codes that cp932 shares with
Shift_JIS are left out.

Run from the repository root:  python3 tools/gen_windows_only_table.py [FOLDER]
"""

import sys

sys.dont_write_bytecode = True  # leave no __pycache__ in tools/
from gen_shift_jis_table import decode_rows, shift_jis, write_table  # noqa: E402

ROWS = [13, 89, 90, 91, 92, 115, 116, 117, 118, 119, 120]  # lead 0x87, 0xED-0xEE, 0xFA-0xFC


def windows_only(code):
    try:
        text = code.decode("cp932")
    except UnicodeDecodeError:
        return None
    if shift_jis(code):
        return None
    assert len(text) == 1 and 0x80 <= ord(text) <= 0xFFFF, code.hex()
    return text


def main():
    write_table("windows_only_table", "kWindowsOnlyRows", "gen_windows_only_table.py", [
        "// Two-byte codes that Windows code page 932 adds to Shift_JIS, to Unicode.",
    ], decode_rows(ROWS, windows_only))


if __name__ == "__main__":
    main()
