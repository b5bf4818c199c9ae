"""What the Windows zip's LICENSE.txt must hold: the notice of every library
that the linker's map of orvane.exe shows linked in. Used by
tools/check_windows_zip.py.
"""

import re

# The notices LICENSE.txt holds, each known by texts of its own.
NOTICES = {
    "orvane's MIT licence": ["orvane developers", "Permission is hereby granted, free of charge"],
    "winpthreads' licence (MIT-style, and BSD for its pthread.h)": [
        "winpthreads", "Copyright (c) 2011-2016 mingw-w64 project",
        "Copyright (c) 2010 Lockless Inc."],
    "the GCC Runtime Library Exception (libstdc++, libgcc)": ["GCC RUNTIME LIBRARY EXCEPTION"],
    "the mingw-w64 runtime's ZPL 2.1 notice": [
        "Copyright (c) 2009-2016 the mingw-w64 project",
        "Names of the copyright holders must not be used to endorse"],
    "gdtoa's notice (Lucent)": [
        "Copyright (C) 1997-2001 Lucent Technologies", "LUCENT DISCLAIMS ALL WARRANTIES"],
    "gdtoa's notice for qnan.c and strtodnrp.c (David M. Gay)": [
        "Copyright (C) 2004, 2005 David M. Gay", "THE AUTHOR DISCLAIMS ALL WARRANTIES"],
    "Keith Marshall's notice (mingw-w64's printf family)": [
        "Written by Keith Marshall", "without restriction of copyright"],
}
ORVANE, WINPTHREADS, GCC, MINGW, GDTOA, GDTOA_GAY, KEITH_MARSHALL = NOTICES

# Whole archives and objects, by file name, and the notice each needs. The
# mingw-w64 runtime's libmingwex holds files under other licences (Debian's
# copyright file for mingw-w64 lists them): its members are sorted below.
ARCHIVES = {
    "liborvane_core.a": ORVANE,
    "libstdc++.a": GCC, "libsupc++.a": GCC, "libgcc.a": GCC, "libgcc_eh.a": GCC,
    "libpthread.a": WINPTHREADS, "libwinpthread.a": WINPTHREADS,
    "libmingw32.a": MINGW, "libmoldname.a": MINGW, "libmsvcrt.a": MINGW,
}
OBJECTS = {"crt2.o": MINGW, "crtbegin.o": GCC, "crtend.o": GCC}
GDTOA_FILES = {
    "dmisc", "dtoa", "g__fmt", "g_dfmt", "g_ffmt", "g_xfmt", "gdtoa", "gethex", "gmisc",
    "hd_init", "hexnan", "misc", "smisc", "strtodg", "strtof", "strtopx", "sum", "ulp",
    "mingw_pformat", "mingw_pformatw"}
GDTOA_GAY_FILES = {"qnan", "strtodnrp"}
KEITH_MARSHALL_FILES = {
    "basename", "dirname", "mingw_fprintf", "mingw_pformat", "mingw_pformatw", "mingw_printf",
    "mingw_snprintf", "mingw_sprintf", "mingw_vfprintf", "mingw_vprintf", "mingw_vsnprintf",
    "mingw_vsprintf"}
# libmingwex files under licences whose notices LICENSE.txt lacks.
OTHER_LICENCE_FILES = {"s_erf", "sf_erf", "e_fmod", "e_fmodf", "e_pow", "e_powf",
                       "e_remainder", "e_remainderf", "getopt", "strtok_r"}


def linked_inputs(link_map):
    """What the linker's map shows linked in: (archive, member) pairs, and
    (None, object) for objects loaded whole."""
    inputs = {(archive.rsplit("/", 1)[-1], member)
              for archive, member in re.findall(r"(\S+\.a)\(([^)\s]+)\)", link_map)}
    for path in re.findall(r"^LOAD (\S+)$", link_map, re.M):
        if not path.endswith(".a"):
            inputs.add((None, path))
    return inputs


def notices_needed(archive, member):
    """The notices that one linked input needs; None if this check knows none."""
    if archive is None:
        name = member.rsplit("/", 1)[-1]
        if not member.startswith("/") and name.endswith((".obj", ".res")):
            return [ORVANE]  # built here
        return [OBJECTS[name]] if name in OBJECTS else None
    if archive == "libmingwex.a":
        stem = re.sub(r"^lib(32|64)_libmingwex_a-", "", member).removesuffix(".o")
        if stem in OTHER_LICENCE_FILES:
            return None
        needed = [MINGW]
        needed += [GDTOA] if stem in GDTOA_FILES | GDTOA_GAY_FILES else []
        needed += [GDTOA_GAY] if stem in GDTOA_GAY_FILES else []
        needed += [KEITH_MARSHALL] if stem in KEITH_MARSHALL_FILES else []
        return needed
    if archive in ARCHIVES:
        return [ARCHIVES[archive]]
    # A Windows DLL's import library, made by mingw-w64 from its .def file:
    # only stubs (libkernel32.a(libkernel32s00019.o)).
    if re.fullmatch(re.escape(archive.removesuffix(".a")) + r"(_def)?[hst]\d*\.o", member):
        return [MINGW]
    return None


def license_problems(data, link_map):
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as error:
        return [f"LICENSE.txt is not valid UTF-8: {error}"]
    inputs = linked_inputs(link_map)
    if not any(archive == "libmingw32.a" for archive, _ in inputs):
        return ["the link map shows no libmingw32.a: it is no map of orvane.exe"]
    needed = {ORVANE}
    problems = []
    for archive, member in sorted(inputs, key=str):
        notices = notices_needed(archive, member)
        if notices is None:
            linked = f"{archive}({member})" if archive else member
            problems.append(f"orvane.exe links in {linked}, whose licence notice this check does"
                            " not know: add it to packaging/LICENSE-windows-runtime.txt and here")
        else:
            needed.update(notices)
    for notice in sorted(needed):
        missing = [wanted for wanted in NOTICES[notice] if wanted not in text]
        if missing:
            problems.append(f"LICENSE.txt lacks {notice}: no {missing[0]!r}")
    return problems
