#!/usr/bin/env python3
"""Checks the Windows zip that users get:
    tools/check_windows_zip.py ZIPFILE LINKMAP

The zip must hold exactly LICENSE.txt, README.txt and orvane.exe at its
top. README.txt must be what Notepad shows right on any Windows: UTF-8 with
a byte-order mark, CR LF at the end of every line, in Japanese and in
English, and it must say what SmartScreen shows and how to unblock the zip.
LICENSE.txt must hold orvane's licence and the notice of every library that
the linker's map LINKMAP (the build's orvane.map) shows linked into
orvane.exe; a library whose notice this check does not know is a problem
too. orvane.exe must import from kernel32 and the C runtime only (a DLL
that another import pulls in is looked for beside the program, before
main() runs), and carry its application manifest and its version
information, with the version the zip's name gives. Prints every problem
found and exits with status 1 if there is one.
"""

import re
import struct
import sys
import zipfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from link_map_notices import license_problems  # noqa: E402

BOM = b"\xef\xbb\xbf"

# The DLLs orvane.exe may import: Windows loads them from the system folder
# whatever lies beside the program (KnownDLLs, and the C runtime).
ALLOWED_IMPORTS = {"kernel32.dll", "msvcrt.dll"}

# What the manifest must say: no elevation, long paths, and Windows 8, 8.1
# and 10/11 as supported systems; Windows 7 is not one (yt-dlp.exe needs 8).
MANIFEST_TEXTS = [
    b'level="asInvoker"',
    b">true</longPathAware>",
    b"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
    b"{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    b"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
]
WINDOWS_7 = b"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"

# What README.txt must say about a downloaded zip, in both languages.
README_TEXTS = ["SmartScreen", "Unblock", "ブロックの解除"]


def version_strings(version):
    """The version information's values, as the resource holds them (UTF-16)."""
    values = {"ProductName": "orvane", "FileDescription": "orvane", "LegalCopyright": "MIT License",
              "FileVersion": version, "ProductVersion": version}
    return {key: (key + "\0").encode("utf-16-le") for key in values}, values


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


def version_problems(exe, version):
    """The version information's values, read where each key is followed by its value."""
    keys, values = version_strings(version)
    problems = []
    for key, wanted in values.items():
        at = exe.find(keys[key])
        if at < 0:
            problems.append(f"orvane.exe's version information lacks {key}")
            continue
        start = at + len(keys[key])
        start += (4 - start % 4) % 4  # the value starts on a 32-bit boundary
        end = exe.find(b"\0\0", start)
        while end >= 0 and (end - start) % 2:
            end = exe.find(b"\0\0", end + 1)
        value = exe[start:end].decode("utf-16-le", "replace")
        if wanted not in value:
            problems.append(f"orvane.exe's {key} is {value!r}, not one with {wanted!r}")
    return problems


def exe_problems(exe, version):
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
    # Windows 7 (6.1) refuses to start a program for a newer subsystem.
    pe = struct.unpack_from("<I", exe, 0x3C)[0]
    subsystem_version = struct.unpack_from("<HH", exe, pe + 24 + 48)
    if subsystem_version < (6, 2):
        problems.append(f"orvane.exe's subsystem version is {subsystem_version[0]}."
                        f"{subsystem_version[1]}, not 6.2 (Windows 8)")
    extra = sorted(imports - ALLOWED_IMPORTS)
    if extra:
        problems.append(f"orvane.exe imports {extra}: only {sorted(ALLOWED_IMPORTS)} may be")
    for text in MANIFEST_TEXTS:
        if text not in exe:
            problems.append(f"orvane.exe's manifest lacks {text.decode()}")
    if WINDOWS_7 in exe:
        problems.append(f"orvane.exe's manifest declares Windows 7 ({WINDOWS_7.decode()})")
    return problems + version_problems(exe, version)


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
    problems += [f"README.txt does not mention {wanted}" for wanted in README_TEXTS
                 if wanted not in text]
    return problems


def zip_problems(path, link_map):
    try:
        archive = zipfile.ZipFile(path)
    except (OSError, zipfile.BadZipFile) as error:
        return [f"cannot read {path}: {error}"]
    named = re.search(r"orvane-([0-9.]+)-windows", path)
    if not named:
        return [f"{path}: the name gives no version (orvane-VERSION-windows-x64.zip)"]
    with archive:
        names = sorted(archive.namelist())
        if names != ["LICENSE.txt", "README.txt", "orvane.exe"]:
            return [f"the zip holds {names}, not exactly LICENSE.txt, README.txt and orvane.exe"
                    " at its top"]
        problems = readme_problems(archive.read("README.txt"))
        problems += license_problems(archive.read("LICENSE.txt"), link_map)
        return problems + exe_problems(archive.read("orvane.exe"), named.group(1))


def main(argv):
    if len(argv) != 3:
        print("usage: check_windows_zip.py ZIPFILE LINKMAP", file=sys.stderr)
        return 2
    try:
        with open(argv[2], encoding="utf-8", errors="replace") as map_file:
            link_map = map_file.read()
    except OSError as error:
        print(f"{argv[2]}: cannot read the link map: {error}")
        return 1
    problems = zip_problems(argv[1], link_map)
    for problem in problems:
        print(f"{argv[1]}: {problem}")
    if problems:
        return 1
    print(f"{argv[1]}: LICENSE.txt, README.txt and orvane.exe; README in Japanese and English,"
          " UTF-8 with BOM, CR LF; the notice of everything the link map shows linked in;"
          " orvane.exe imports only kernel32 and msvcrt and has its manifest and version"
          " information")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
