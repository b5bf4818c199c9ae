#!/usr/bin/env python3
"""Ctrl+C at random moments: orvane MP4 runs on a pseudo-terminal of its
own, against the media server on 127.0.0.1, and gets a real ^C typed on
that terminal at a random moment: in half of the runs within 2 s of the
batch's first output (the engine starting, importing, downloading), in the
other half within 2 s of the first download's 変換完了 (between entries,
and in the second entry, a download that takes minutes, where anything
the stop missed would go on recording). Each run must end within 15 s of the ^C,
by SIGINT, and leave no process behind 3 s later: none that carries the
run's mark in its environment, whatever its session or group. Prints one
line per form: runs, hangs, other endings, processes left. Not part of the
test suite: it takes minutes.

    bench/stop_stress.py ORVANE ENGINE FORM RUNS [SEED]

ENGINE is yt-dlp's launcher or zip release; FORM "helper" runs it as it is
(one helper for the batch), "process" behind a shell script, so that it
runs as a process per entry, "timeout" behind a shell script that runs it
under GNU timeout, which moves it to a process group of its own. Run a few
at once to use more cores.
"""

import os
import pty
import random
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HANG_SECONDS = 15
LEFT_SECONDS = 3


def marked(mark):
    """The pids of the live processes whose environment holds `mark`."""
    members = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as stat:
                state = stat.read().rsplit(")", 1)[1].split()[0]
            with open("/proc/%s/environ" % name, "rb") as environ:
                held = mark in environ.read().split(b"\0")
        except OSError:
            continue
        if state != "Z" and held:
            members.append(int(name))
    return members


FIRST_DONE = "変換完了".encode()
# How long a run may take to reach the moment its ^C is timed from.
ANCHOR_SECONDS = 60


def one_run(orvane, work, env, delay, after_first_done):
    mark = "ORVANE_STRESS_MARK=%d-%f" % (os.getpid(), time.monotonic())
    env = dict(env, ORVANE_STRESS_MARK=mark.split("=", 1)[1])
    """('ok' | 'hang' | 'status N' | 'signal N', processes left)."""
    pid, master = pty.fork()
    if pid == 0:
        try:
            # As a terminal's shell starts it: a script started in the
            # background leaves SIGINT ignored, and orvane keeps it so.
            signal.signal(signal.SIGINT, signal.SIG_DFL)
            os.chdir(work)
            os.execve(orvane, [orvane, "MP4"], env)
        finally:
            # Never the parent's clean-up in this child.
            os._exit(127)
    # The clock starts at orvane's first output (a ^C typed before the
    # terminal has a foreground group reaches no one), or at the first 変換完了.
    launched = time.monotonic()
    start = None
    typed_at = None
    ending = None
    shown = b""
    while True:
        now = time.monotonic()
        if start is None and (FIRST_DONE in shown if after_first_done else shown):
            start = now
        if start is not None and typed_at is None and now - start >= delay:
            os.write(master, b"\x03")
            typed_at = now
        if (now - typed_at > HANG_SECONDS) if typed_at else (now - launched > ANCHOR_SECONDS):
            ending = "hang"
            break
        done, status = os.waitpid(pid, os.WNOHANG)
        if done == pid:
            if os.WIFSIGNALED(status):
                ending = "ok" if os.WTERMSIG(status) == signal.SIGINT else \
                    "signal %d" % os.WTERMSIG(status)
            else:
                ending = "status %d" % os.WEXITSTATUS(status)
            break
        ready, _, _ = select.select([master], [], [], 0.02)
        if ready:
            try:
                shown += os.read(master, 65536)
            except OSError:
                pass
    left = []
    deadline = time.monotonic() + LEFT_SECONDS
    while time.monotonic() < deadline:
        left = marked(mark.encode())
        if not left:
            break
        time.sleep(0.05)
    for member in left:
        try:
            os.kill(member, signal.SIGKILL)
        except OSError:
            pass
    if ending == "hang":
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
    os.close(master)
    if ending != "ok" or left:
        sys.stderr.write("== %s after a ^C at %.3f s, %d left:\n%s\n"
                         % (ending, delay, len(left), shown[-3000:].decode(errors="replace")))
    return ending, left


def main():
    # Ended early, it still ends its media server and removes its folder.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    orvane, engine, form, runs = sys.argv[1:5]
    # The runs start in another folder.
    orvane = os.path.abspath(orvane)
    if not os.access(orvane, os.X_OK):
        sys.exit("stop_stress.py: %s is not a program" % orvane)
    seed = int(sys.argv[5]) if len(sys.argv) > 5 else 1
    rng = random.Random(seed)
    tmp = tempfile.mkdtemp(prefix="orvane-stress-")
    server = None
    try:
        tools = os.path.join(tmp, "tools")
        work = os.path.join(tmp, "work")
        home = os.path.join(tmp, "home")
        for folder in (tools, work, os.path.join(home, "Desktop")):
            os.makedirs(folder)
        shutil.copy(os.path.join(os.path.dirname(orvane), "stand-ins", "xdg-open"), tools)
        if form == "helper":
            os.symlink(os.path.realpath(engine), os.path.join(tools, "yt-dlp"))
        else:
            run = "exec" if form == "process" else "/usr/bin/timeout 7200"
            with open(os.path.join(tools, "yt-dlp"), "w") as script:
                script.write('#!/bin/sh\n%s %s "$@"\n' % (run, os.path.realpath(engine)))
            os.chmod(os.path.join(tools, "yt-dlp"), 0o755)
        port_file = os.path.join(tmp, "port")
        server = subprocess.Popen([sys.executable, os.path.join(ROOT, "test", "media_server.py"),
                                   port_file])
        for _ in range(100):
            if os.path.exists(port_file) and os.path.getsize(port_file) > 0:
                break
            time.sleep(0.1)
        base = "http://127.0.0.1:" + open(port_file).read().strip()
        with open(os.path.join(work, "youtube_url.txt"), "w") as listing:
            listing.write("".join(base + path + "\n" for path in
                                  ("/video-1.mp4", "/slow.mp4", "/video-2.mp4", "/video-3.mp4")))
        env = {"HOME": home, "PATH": tools + ":/usr/bin:/bin", "TERM": "xterm",
               "LANG": "C.UTF-8"}
        counts = {}
        left_total = 0
        for run in range(int(runs)):
            shutil.rmtree(os.path.join(home, "Desktop", "orvane"), ignore_errors=True)
            ending, left = one_run(orvane, work, env, rng.uniform(0, 2), run % 2 == 1)
            if ending == "status 127":
                sys.exit("stop_stress.py: %s could not be started" % orvane)
            counts[ending] = counts.get(ending, 0) + 1
            left_total += len(left)
        hangs = counts.pop("hang", 0)
        print("%s: %s runs, %d hangs, %d ended by SIGINT, other endings %s, %d processes left"
              % (form, runs, hangs, counts.pop("ok", 0), counts or "none", left_total))
        return 1 if hangs or counts or left_total else 0
    finally:
        if server is not None:
            server.terminate()
            server.wait(10)
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
