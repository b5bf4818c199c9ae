#!/usr/bin/env python3
"""Checks the Windows zip that users get: tools/check_windows_zip.py ZIPFILE

The zip must hold exactly README.txt and orvane.exe at its top. README.txt
must be what Notepad shows right on any Windows: UTF-8 with a byte-order
mark, CR LF at the end of every line, in Japanese and in English.
orvane.exe must import from kernel32 and the C runtime only (a DLL that
another import pulls in is looked for beside the program, before main()
runs), and carry its application manifest. Prints every problem found and
exits with status 1 if there is one.
"""

import re
import struct
import sys
import zipfile

BOM = b"\xef\xbb\xbf"

# The DLLs orvane.exe may import: Windows loads them from the system folder
# whatever lies beside the program (KnownDLLs, and the C runtime).
ALLOWED_IMPORTS = {"kernel32.dll", "msvcrt.dll"}

# What the manifest must say: no elevation, long paths, and Windows 7, 8,
# 8.1 and 10/11 as supported systems.
MANIFEST_TEXTS = [
    b'level="asInvoker"',
    b">true</longPathAware>",
    b"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    b"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
    b"{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    b"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
]


def imported_dlls(exe):
    """The names of the DLLs a PE32+ program imports, and those it delay-loads."""
    pe = struct.unpack_from("<I", exe, 0x3C)[0]
    if exe[pe:pe + 4] != b"PE\0\0":
        raise ValueError("no PE header")
    sections, optional_size = struct.unpack_from("<H12xH", exe, pe + 6)
    optional = pe + 24
    if struct.unpack_from("<H", exe, optional)[0] != 0x20B:
        raise ValueError("not a 64-bit program")
    table = optional + optional_size
    section_list = [struct.unpack_from("<8xII4xI", exe, table + 40 * i) for i in range(sections)]

    def offset(rva):
        for size, address, raw in section_list:
            if address <= rva < address + max(size, 1):
                return raw + rva - address
        raise ValueError(f"address {rva:#x} is in no section")

    def name_at(rva):
        start = offset(rva)
        return exe[start:exe.index(b"\0", start)].decode("ascii").lower()

    names = []
    for directory, size, name_field in ((1, 20, 12), (13, 32, 4)):
        rva = struct.unpack_from("<I", exe, optional + 112 + 8 * directory)[0]
        while rva:
            entry = offset(rva)
            name_rva = struct.unpack_from("<I", exe, entry + name_field)[0]
            if name_rva == 0:
                break
            names.append(name_at(name_rva))
            rva += size
    return names


def exe_problems(exe):
    if not exe.startswith(b"MZ"):
        return ["orvane.exe is not a Windows executable"]
    problems = []
    try:
        imports = set(imported_dlls(exe))
    except (ValueError, struct.error) as error:
        return [f"orvane.exe: cannot read its imports: {error}"]
    # Every Windows program imports kernel32: a list without it was misread.
    if "kernel32.dll" not in imports:
        return [f"orvane.exe: its imports were misread: {sorted(imports)} lacks kernel32.dll"]
    extra = sorted(imports - ALLOWED_IMPORTS)
    if extra:
        problems.append(f"orvane.exe imports {extra}: only {sorted(ALLOWED_IMPORTS)} may be")
    for text in MANIFEST_TEXTS:
        if text not in exe:
            problems.append(f"orvane.exe's manifest lacks {text.decode()}")
    return problems


def readme_problems(data):
    problems = []
    if not data.startswith(BOM):
        problems.append("README.txt does not start with the UTF-8 byte-order mark")
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as error:
        return problems + [f"README.txt is not valid UTF-8: {error}"]

    lines = text.lstrip("\ufeff").split("\r\n")
    for number, line in enumerate(lines, 1):
        for end, name in (("\n", "LF"), ("\r", "CR")):
            if end in line:
                problems.append(f"README.txt line {number}: a bare {name} line end")
                break
    if lines[-1] != "":
        problems.append("README.txt: the last line has no CR LF")

    # Japanese: the success message and sentences around it; English: prose.
    if "変換完了" not in text or "ます。" not in text:
        problems.append("README.txt has no Japanese text (変換完了, sentences ending in ます。)")
    if len(re.findall(r"\b(?:the|and|of|to)\b", text)) < 5:
        problems.append("README.txt has no English text")
    return problems


def zip_problems(path):
    try:
        archive = zipfile.ZipFile(path)
    except (OSError, zipfile.BadZipFile) as error:
        return [f"cannot read {path}: {error}"]
    with archive:
        names = sorted(archive.namelist())
        if names != ["README.txt", "orvane.exe"]:
            return [f"the zip holds {names}, not exactly README.txt and orvane.exe at its top"]
        problems = readme_problems(archive.read("README.txt"))
        return problems + exe_problems(archive.read("orvane.exe"))


def main(argv):
    if len(argv) != 2:
        print("usage: check_windows_zip.py ZIPFILE", file=sys.stderr)
        return 2
    problems = zip_problems(argv[1])
    for problem in problems:
        print(f"{argv[1]}: {problem}")
    if problems:
        return 1
    print(f"{argv[1]}: README.txt and orvane.exe, README in Japanese and English, UTF-8 with BOM,"
          " CR LF; orvane.exe imports only kernel32 and msvcrt and has its manifest")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
