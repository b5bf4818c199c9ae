#!/usr/bin/env python3
"""CPU time per instant entry, children included: orvane over a list of
entries whose engine, a shell script, ends at once, against a shell loop
that starts the same engine as often with the same arguments. The target
is a ratio of 1.3 at most.

    bench/cpu_per_entry.py ORVANE [ENTRIES [ROUNDS]]

ORVANE is the built program (build-bench/orvane, say); ENTRIES 300 and
ROUNDS 5 unless given; the median round counts."""

import os
import statistics
import subprocess
import sys
import tempfile

ENGINE = "#!/bin/sh\nexit 0\n"
OPENER = "#!/bin/sh\nexit 0\n"


def cpu_seconds(argv, cwd, env):
    """User and system time of `argv` and all it waited for."""
    process = subprocess.Popen(argv, cwd=cwd, env=env, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit("%s ended with %d" % (argv[0], process.returncode))
    return usage.ru_utime + usage.ru_stime


def main():
    orvane = os.path.abspath(sys.argv[1])
    entries = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    with tempfile.TemporaryDirectory() as work:
        tools = os.path.join(work, "tools")
        run = os.path.join(work, "run")
        for folder in (tools, run, os.path.join(work, "home", "Desktop")):
            os.makedirs(folder)
        for name, text in (("yt-dlp", ENGINE), ("xdg-open", OPENER)):
            with open(os.path.join(tools, name), "w") as script:
                script.write(text)
            os.chmod(os.path.join(tools, name), 0o755)
        with open(os.path.join(run, "youtube_url.txt"), "w") as listing:
            listing.write("".join("https://v.example/%d\n" % i for i in range(entries)))
        env = {"HOME": os.path.join(work, "home"), "PATH": tools + ":/usr/bin:/bin",
               "LANG": "C.UTF-8"}
        loop = ("i=0; while [ $i -lt %d ]; do %s/yt-dlp --ignore-config -f best -- "
                "https://v.example/$i; i=$((i + 1)); done" % (entries, tools))
        own, shell = [], []
        for _ in range(rounds):
            own.append(cpu_seconds([orvane, "MP4"], run, env))
            shell.append(cpu_seconds(["/bin/sh", "-c", loop], run, env))
        own_ms = statistics.median(own) * 1000 / entries
        shell_ms = statistics.median(shell) * 1000 / entries
        print("CPU per instant entry, %d entries, median of %d rounds:" % (entries, rounds))
        print("  orvane      %.2f ms" % own_ms)
        print("  shell loop  %.2f ms" % shell_ms)
        print("  ratio       %.2fx" % (own_ms / shell_ms))


if __name__ == "__main__":
    main()
