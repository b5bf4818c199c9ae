#!/usr/bin/env python3
"""Tests of the engine helper (engine_helper.py; docs/engine.md describes the
protocol), run against a stand-in yt_dlp package shaped like the releases
since 2025 (yt_dlp.globals, main(argv)) that acts by the URL it gets."""

import os
import signal
import socket
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest
import zipfile

HELPER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "engine_helper.py")
# orvane's stop signals, as orvane passes them.
STOP_SIGNALS = (signal.SIGINT, signal.SIGHUP, signal.SIGTERM)

# Writes "LOG <line>" records to the file ENGINE_LOG names.
STAND_IN_GLOBALS = textwrap.dedent('''
    class Indirect:
        def __init__(self, value):
            self.value = value

    IN_CLI = Indirect(False)
''')

STAND_IN = textwrap.dedent('''
    import gc, os, signal, subprocess, sys, time, weakref
    from .globals import IN_CLI

    VERSION = "one"
    _instances = []

    class Engine:
        """What main makes and releases for each run, as yt-dlp does."""

    def log(line):
        with open(os.environ["ENGINE_LOG"], "ab") as out:
            out.write(line + b"\\n")

    def main(argv=None):
        IN_CLI.value = True
        gc.collect()
        if any(ref() is not None for ref in _instances):
            sys.exit("an earlier engine is still alive")
        engine = Engine()
        _instances.append(weakref.ref(engine))
        url = argv[-1]
        log(b"main " + os.fsencode(os.getcwd()) + b" " +
            b" ".join(os.fsencode(arg).hex().encode() for arg in argv))
        sys.stdout.write("progress of " + url)  # no line end: still buffered
        if url == "fail":
            sys.exit(1)
        if url == "exit-3":
            sys.exit(3)
        if url == "exit-256":
            sys.exit(256)
        if url == "message":
            sys.exit("yt-dlp: error: no such option")
        if url == "return-2":
            return 2
        if url == "raise":
            raise RuntimeError("extractor bug")
        if url == "version":
            sys.exit(0 if VERSION == "one" else 4)
        if url == "child-fd":
            # A child that inherits every descriptor it can.
            child = subprocess.run([sys.executable, "-c", "import os; os.fstat(3)"],
                                   close_fds=False, stderr=subprocess.DEVNULL)
            sys.exit(5 if child.returncode == 0 else 0)
        if url.startswith("sleep"):
            try:
                log(b"sleeping")
                time.sleep(60)
            except KeyboardInterrupt:
                if url == "sleep-then-0":
                    return 0  # as yt-dlp ends a live stream
                sys.exit("\\nERROR: Interrupted by user")
        sys.exit(0)
''')

# Each writes a mark when imported: none of them may ever be.
PLANTED = ["selectors.py", "types.py", "socket.py", "collections/__init__.py", "yt_dlp/__init__.py"]


def plant(folder, mark):
    for name in PLANTED:
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as planted:
            planted.write("open(%r, 'a').write(%r)\n" % (mark, name + "\n"))


def field(data):
    return b"%d\n%s\n" % (len(data), data)


class Helper:
    """The helper on an engine PATH of a FORM, started in START."""

    def __init__(self, start, path, form="launcher"):
        ours, theirs = socket.socketpair()
        ours.settimeout(20)  # a helper that hangs fails its test
        self.channel = ours
        self.reader = ours.makefile("rb")
        with open(HELPER) as code:
            source = code.read()
        # Files, not pipes: nothing here reads while the helper runs.
        self.out = tempfile.TemporaryFile()
        self.err = tempfile.TemporaryFile()
        self.process = subprocess.Popen(
            [sys.executable, "-c", source, form, path,
             ",".join(str(int(number)) for number in STOP_SIGNALS)],
            cwd=start, stdout=self.out, stderr=self.err,
            # Python's own descriptors are not inherited; dup2 makes an
            # inheritable descriptor 3.
            preexec_fn=lambda: os.dup2(theirs.fileno(), 3), close_fds=False)
        theirs.close()
        self.next_id = 0
        self.result = None

    def line(self):
        return self.reader.readline().decode().rstrip("\n")

    def field(self):
        length = int(self.reader.readline())
        return self.reader.read(length + 1)[:length]

    def send(self, folder, *args):
        """Sends a request; returns its ID."""
        self.next_id += 1
        fields = [os.fsencode(folder)] + [os.fsencode(arg) for arg in args]
        message = b"download %d %d\n" % (self.next_id, len(fields))
        self.channel.sendall(message + b"".join(field(f) for f in fields))
        return self.next_id

    def request(self, folder, *args):
        """Sends a request and returns the answer after "started ID"."""
        request_id = self.send(folder, *args)
        started = self.line()
        if started != "started %d" % request_id:
            return started
        return self.line()

    def finish(self):
        """Closes the channel; returns the exit status, output and errors."""
        if self.result is not None:
            return self.result
        self.reader.close()
        self.channel.close()
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        texts = []
        for stream in (self.out, self.err):
            stream.seek(0)
            texts.append(stream.read().decode(errors="replace"))
            stream.close()
        self.result = (self.process.returncode, texts[0], texts[1])
        return self.result


class EngineHelperTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.folder = self.tmp.name
        self.engine_folder = os.path.join(self.folder, "engine")
        self.write_package(os.path.join(self.engine_folder, "yt_dlp"))
        self.launcher = os.path.join(self.engine_folder, "yt-dlp")
        with open(self.launcher, "w") as launcher:
            launcher.write("#!/usr/bin/python3\nimport sys\nfrom yt_dlp import main\n"
                           "if __name__ == '__main__':\n    sys.exit(main())\n")
        self.start_folder = os.path.join(self.folder, "start")
        self.downloads = os.path.join(self.folder, "downloads")
        os.mkdir(self.start_folder)
        os.mkdir(self.downloads)
        self.engine_log = os.path.join(self.folder, "engine.log")
        os.environ["ENGINE_LOG"] = self.engine_log

    def tearDown(self):
        self.tmp.cleanup()

    @staticmethod
    def write_package(folder, version="one"):
        os.makedirs(folder)
        with open(os.path.join(folder, "__init__.py"), "w") as package:
            package.write(STAND_IN.replace('VERSION = "one"', 'VERSION = %r' % version))
        with open(os.path.join(folder, "globals.py"), "w") as module:
            module.write(STAND_IN_GLOBALS)

    def make_zip(self, main_py, with_package=True):
        path = os.path.join(self.folder, "yt-dlp.zip")
        with open(path, "wb") as out:
            out.write(b"#!/usr/bin/env python3\n")
            with zipfile.ZipFile(out, "w") as archive:
                archive.writestr("__main__.py", main_py)
                if with_package:
                    for name in ("__init__.py", "globals.py"):
                        archive.write(os.path.join(self.engine_folder, "yt_dlp", name),
                                      "yt_dlp/" + name)
        return path

    def start(self, path=None, form="launcher"):
        helper = Helper(self.start_folder, path or self.launcher, form)
        self.addCleanup(helper.finish)
        return helper

    def ready(self, helper):
        self.assertEqual(helper.line(), "ready")
        return helper.field()

    def log(self):
        try:
            with open(self.engine_log, "rb") as log:
                return log.read().splitlines()
        except FileNotFoundError:
            return []

    def wait_for_log(self, line, seconds=20):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if line in self.log():
                return True
            time.sleep(0.01)
        return False

    def test_each_request_runs_main_and_answers_with_its_exit_status(self):
        helper = self.start()
        self.assertEqual(self.ready(helper), os.fsencode(os.path.join(self.engine_folder, "yt_dlp")))
        cases = [("ok", 0), ("fail", 1), ("exit-3", 3), ("exit-256", 0), ("message", 1),
                 ("return-2", 2), ("raise", 1), ("ok", 0)]
        for url, status in cases:
            with self.subTest(url=url):
                request_id = helper.send(self.downloads, "--ignore-config", "-f", "best", "--",
                                         url)
                self.assertEqual(helper.line(), "started %d" % request_id)
                self.assertEqual(helper.line(), "done %d %d" % (request_id, status))
        status, out, err = helper.finish()
        self.assertEqual(status, 0)
        self.assertEqual(len(self.log()), len(cases))
        self.assertTrue(all(line.startswith(b"main " + os.fsencode(self.downloads) + b" ")
                            for line in self.log()))
        # The engine's output was out before each answer.
        self.assertEqual(out, "".join("progress of " + url for url, _ in cases))
        # A message and a traceback, as Python prints them for a process.
        self.assertIn("yt-dlp: error: no such option\n", err)
        self.assertIn("Traceback (most recent call last):", err)
        self.assertIn("RuntimeError: extractor bug", err)

    def test_hostile_fields_reach_the_engine_whole(self):
        helper = self.start()
        self.ready(helper)
        fields = ["", "\n", "a\r\nb", "\x1b]0;title\x07", "日本語の動画", "-o x", "--",
                  "x" * (128 * 1024), os.fsdecode(b"caf\xe9")]
        for value in fields:
            with self.subTest(value=value[:20]):
                args = ["--ignore-config", "-f", value, "--", value]
                self.assertEqual(helper.request(self.downloads, *args)[-2:], " 0")
                logged = self.log()[-1].split(b" ")[2:]
                self.assertEqual([bytes.fromhex(arg.decode()) for arg in logged],
                                 [os.fsencode(arg) for arg in args])
        self.assertEqual(helper.finish()[0], 0)

    def test_after_a_stop_it_never_answers_and_ends(self):
        # SIGINT is the engine's to answer, as Ctrl+C is for an engine
        # process; SIGTERM and SIGHUP end the helper as they end a process:
        # at once, by the signal, with nothing said.
        cases = [("sleep-then-0", signal.SIGINT, 130, None),
                 ("sleep", signal.SIGINT, 130, True),
                 ("sleep", signal.SIGTERM, -signal.SIGTERM, False),
                 ("sleep", signal.SIGHUP, -signal.SIGHUP, False)]
        for url, stop, expected_status, interrupted_said in cases:
            with self.subTest(url=url, stop=stop):
                if os.path.exists(self.engine_log):
                    os.unlink(self.engine_log)
                helper = self.start()
                self.ready(helper)
                request_id = helper.send(self.downloads, "-f", "best", "--", url)
                self.assertEqual(helper.line(), "started %d" % request_id)
                self.assertTrue(self.wait_for_log(b"sleeping"))
                helper.process.send_signal(stop)
                self.assertEqual(helper.line(), "")  # no answer: the channel ends
                status, _, err = helper.finish()
                self.assertEqual(status, expected_status)
                if interrupted_said is not None:
                    self.assertEqual("Interrupted by user" in err, interrupted_said, err)

    def test_modules_in_the_start_and_working_folders_are_never_imported(self):
        mark = os.path.join(self.folder, "imported")
        plant(self.start_folder, mark)
        plant(self.downloads, mark)
        helper = self.start()
        self.ready(helper)
        self.assertEqual(helper.request(self.downloads, "-f", "best", "--", "ok"), "done 1 0")
        self.assertEqual(helper.finish()[0], 0)
        self.assertFalse(os.path.exists(mark), open(mark).read() if os.path.exists(mark) else "")
        for folder in (self.start_folder, self.downloads):
            self.assertNotIn("__pycache__", os.listdir(folder))

    def test_only_yt_dlps_own_zip_is_served(self):
        own_main = ("#!/usr/bin/env python3\n\n# Execute with\n# $ python3 -m yt_dlp\n\n"
                    "import sys\n\n"
                    "if __package__ is None and not getattr(sys, 'frozen', False):\n"
                    "    # direct call of __main__.py\n    import os.path\n"
                    "    path = os.path.realpath(os.path.abspath(__file__))\n"
                    "    sys.path.insert(0, os.path.dirname(os.path.dirname(path)))\n\n"
                    "import yt_dlp\n\nif __name__ == '__main__':\n    yt_dlp.main()\n")
        cases = [
            (own_main, True, "ready"),
            ("import yt_dlp\nyt_dlp.main()\n", True, "ready"),
            # Options of its own would change what the engine does.
            ("import sys, yt_dlp\nsys.argv += ['-o', 'x']\nyt_dlp.main()\n", True, "unsupported"),
            ("import yt_dlp\nyt_dlp.main(['-o', 'x'])\n", True, "unsupported"),
            (own_main, False, "unsupported"),
        ]
        for main_py, with_package, answer in cases:
            with self.subTest(main_py=main_py[-40:], with_package=with_package):
                helper = self.start(self.make_zip(main_py, with_package), form="zip")
                self.assertEqual(helper.line().split(" ")[0], answer)
                if answer == "ready":
                    self.assertEqual(helper.field(), os.fsencode(self.folder + "/yt-dlp.zip"))
                    self.assertEqual(helper.request(self.downloads, "--", "exit-3"), "done 1 3")
                self.assertEqual(helper.finish()[0], 0)

    def test_what_the_engine_starts_does_not_inherit_the_channel(self):
        helper = self.start()
        self.ready(helper)
        self.assertEqual(helper.request(self.downloads, "--", "child-fd"), "done 1 0")


if __name__ == "__main__":
    unittest.main()
