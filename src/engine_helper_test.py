#!/usr/bin/env python3
"""Tests of the engine helper (engine_helper.py), run against a stand-in
yt_dlp package that records how it is used and acts by the URL it gets."""

import os
import socket
import subprocess
import sys
import tempfile
import textwrap
import unittest

HELPER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "engine_helper.py")

# A stand-in for yt_dlp: parse_options() takes "-f SELECTOR -- URL" apart;
# YoutubeDL logs its life to log.txt in the working folder and acts by the
# URL.
STAND_IN = textwrap.dedent('''
    import gc, os, sys, weakref
    _instances = []

    def parse_options(args):
        if "--bad-option" in args:
            raise SystemExit(2)
        if "--bad-message" in args:
            raise SystemExit("yt-dlp: error: no such option")
        return None, None, [args[-1]], {"format": args[args.index("-f") + 1]}

    class YoutubeDL:
        def __init__(self, options):
            self.log("create " + options["format"])
            # The one before must be gone by now.
            gc.collect()
            self.earlier_alive = any(ref() is not None for ref in _instances)
            _instances.append(weakref.ref(self))

        @staticmethod
        def log(line):
            with open("log.txt", "a") as log:
                log.write(line + "\\n")

        def __enter__(self):
            self.log("open")
            return self

        def __exit__(self, *exc):
            self.log("release")
            return False

        def download(self, urls):
            url = urls[0]
            self.log("download " + url)
            sys.stdout.write("progress of " + url)  # no line end: still buffered
            if self.earlier_alive:
                return 9
            if "" in sys.path or "." in sys.path:
                return 8
            if url == "fail":
                return 1
            if url == "raise":
                raise RuntimeError("boom")
            if url == "exit":
                sys.exit(3)
            if url == "interrupt":
                raise KeyboardInterrupt
            return 0
''')


class Helper:
    """The helper started on a launcher beside the stand-in package."""

    def __init__(self, folder, form="launcher", path=None):
        ours, theirs = socket.socketpair()
        ours.settimeout(20)  # a helper that hangs fails its test
        self.channel = ours
        self.reader = ours.makefile("rb")
        with open(HELPER) as code:
            source = code.read()
        self.process = subprocess.Popen(
            [sys.executable, "-c", source, form, path or os.path.join(folder, "yt-dlp")],
            cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            # Python's own descriptors are not inherited; dup2 makes an
            # inheritable descriptor 3.
            preexec_fn=lambda: os.dup2(theirs.fileno(), 3), close_fds=False)
        theirs.close()

    def line(self):
        return self.reader.readline().decode().rstrip("\n")

    def request(self, folder, *args):
        fields = [folder.encode()] + [arg.encode() for arg in args]
        message = b"download %d\n" % len(fields)
        for field in fields:
            message += b"%d\n%s\n" % (len(field), field)
        self.channel.sendall(message)
        return self.line()

    def finish(self):
        if self.process.returncode is not None:
            return self.process.returncode, "", ""
        self.reader.close()
        self.channel.close()
        try:
            out, err = self.process.communicate(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            out, err = self.process.communicate()
        return self.process.returncode, out.decode(), err.decode()


class EngineHelperTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.folder = self.tmp.name
        os.mkdir(os.path.join(self.folder, "yt_dlp"))
        with open(os.path.join(self.folder, "yt_dlp", "__init__.py"), "w") as package:
            package.write(STAND_IN)
        with open(os.path.join(self.folder, "yt-dlp"), "w") as launcher:
            launcher.write("#!/usr/bin/python3\nfrom yt_dlp import main\n")
        self.downloads = os.path.join(self.folder, "downloads")
        os.mkdir(self.downloads)

    def tearDown(self):
        self.tmp.cleanup()

    def start(self, *args, **kwargs):
        helper = Helper(*args, **kwargs)
        self.addCleanup(helper.finish)
        return helper

    def log(self):
        with open(os.path.join(self.downloads, "log.txt")) as log:
            return log.read().splitlines()

    def test_each_request_gets_a_fresh_instance_and_its_outcome(self):
        helper = self.start(self.folder)
        self.assertEqual(helper.line(), "ready")
        cases = [("ok", "done 0"), ("fail", "done 1"), ("raise", "error RuntimeError"),
                 ("exit", "done 3"), ("ok", "done 0")]
        for url, answer in cases:
            with self.subTest(url=url):
                self.assertEqual(helper.request(self.downloads, "--ignore-config", "-f", "best",
                                                "--", url), answer)
        # A bad option ends the parse as it ends the process: with its status.
        self.assertEqual(helper.request(self.downloads, "--bad-option", "-f", "b", "--", "x"),
                         "done 2")
        self.assertEqual(helper.request(self.downloads, "--bad-message", "-f", "b", "--", "x"),
                         "done 1")
        status, out, err = helper.finish()
        self.assertEqual(status, 0)
        # Created, opened, used and released once per request, in this
        # order, the instance before always gone.
        expected = []
        for url, _ in cases:
            expected += ["create best", "open", "download " + url, "release"]
        self.assertEqual(self.log(), expected)
        # The engine's output was out before each answer.
        self.assertEqual(out, "".join("progress of " + url for url, _ in cases))
        self.assertIn("yt-dlp: error: no such option", err)

    def test_an_interruption_ends_the_helper_without_an_answer(self):
        helper = self.start(self.folder)
        self.assertEqual(helper.line(), "ready")
        self.assertEqual(helper.request(self.downloads, "-f", "best", "--", "interrupt"), "")
        status, _, err = helper.finish()
        self.assertEqual(status, 1)
        self.assertIn("ERROR: Interrupted by user", err)
        self.assertEqual(self.log()[-1], "release")

    def test_a_zip_without_the_engine_is_not_served(self):
        empty_zip = os.path.join(self.folder, "not-the-engine.zip")
        with open(empty_zip, "wb") as archive:
            archive.write(b"#!/usr/bin/env python3\n")
        helper = self.start(self.downloads, form="zip", path=empty_zip)
        self.assertTrue(helper.line().startswith("unsupported "))
        self.assertEqual(helper.finish()[0], 0)

    def test_the_working_folder_is_never_searched_for_modules(self):
        # A yt_dlp planted in the working folder must not be imported.
        os.mkdir(os.path.join(self.downloads, "yt_dlp"))
        with open(os.path.join(self.downloads, "yt_dlp", "__init__.py"), "w") as planted:
            planted.write("raise SystemExit('planted module ran')\n")
        helper = self.start(self.downloads, path=os.path.join(self.folder, "yt-dlp"))
        self.assertEqual(helper.line(), "ready")
        self.assertEqual(helper.request(self.downloads, "-f", "best", "--", "ok"), "done 0")
        status, _, err = helper.finish()
        self.assertEqual(status, 0)
        self.assertNotIn("planted", err)


if __name__ == "__main__":
    unittest.main()
