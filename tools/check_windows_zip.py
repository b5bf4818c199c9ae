#!/usr/bin/env python3
"""Checks the Windows zip that users get: tools/check_windows_zip.py ZIPFILE

The zip must hold exactly README.txt and orvane.exe at its top. README.txt
must be what Notepad shows right on any Windows: UTF-8 with a byte-order
mark, CR LF at the end of every line, in Japanese and in English. Prints
every problem found and exits with status 1 if there is one.
"""

import re
import sys
import zipfile

BOM = b"\xef\xbb\xbf"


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
        if not archive.read("orvane.exe").startswith(b"MZ"):
            problems.append("orvane.exe is not a Windows executable")
        return problems


def main(argv):
    if len(argv) != 2:
        print("usage: check_windows_zip.py ZIPFILE", file=sys.stderr)
        return 2
    problems = zip_problems(argv[1])
    for problem in problems:
        print(f"{argv[1]}: {problem}")
    if problems:
        return 1
    print(f"{argv[1]}: README.txt and orvane.exe, README in Japanese and English, UTF-8 with BOM, CR LF")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
