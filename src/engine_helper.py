"""orvane's engine helper: yt-dlp's own command line run inside one Python
process for a whole batch, yt_dlp.main once per download.

How the two talk is described in docs/engine.md; orvane's side is
src/engine_helper_posix.cpp, and src/engine_helper_test.py tests this side.
"""

import sys

# Python -c puts the working folder first on the module path: nothing may be
# imported from there, nor from any other folder given relative to it.
sys.path[:] = [entry for entry in sys.path if entry.startswith("/")]

import gc  # noqa: E402  pylint: disable=wrong-import-position
import os  # noqa: E402  pylint: disable=wrong-import-position
import signal  # noqa: E402  pylint: disable=wrong-import-position
import socket  # noqa: E402  pylint: disable=wrong-import-position

CHANNEL_FD = 3

# The statements of the __main__.py of yt-dlp's zip release, with their
# quotes as '. A zip whose __main__.py holds anything else is not served.
ZIP_MAIN_STATEMENTS = {
    "import sys",
    "if __package__ is None and not getattr(sys, 'frozen', False):",
    "import os.path",
    "path = os.path.realpath(os.path.abspath(__file__))",
    "sys.path.insert(0, os.path.dirname(os.path.dirname(path)))",
    "import yt_dlp",
    "if __name__ == '__main__':",
    "yt_dlp.main()",
}

stops = []  # the stop signals that came


def on_stop(number, _frame):
    stops.append(number)
    # As Python itself does on SIGINT: the engine unwinds where it is.
    raise KeyboardInterrupt


def exit_status(code):
    """The exit status of a Python that ends with SystemExit(code)."""
    if code is None:
        return 0
    if isinstance(code, int):
        return code & 0xFF
    sys.stderr.write(str(code) + "\n")
    return 1


def run_engine(yt_dlp, form, path, folder, args):
    """`yt-dlp ARGS` in FOLDER, as the launcher or the zip's __main__.py
    runs it. Returns its exit status."""
    os.chdir(folder)
    sys.argv = [path] + args
    try:
        result = yt_dlp.main(args)
        # The launcher exits with what main returns; the zip's __main__.py
        # ignores it.
        return exit_status(result if form == "launcher" else None)
    except SystemExit as exit_request:
        return exit_status(exit_request.code)
    except BaseException:  # pylint: disable=broad-except
        if stops:
            raise
        sys.excepthook(*sys.exc_info())
        return 1
    finally:
        for stream in (sys.stdout, sys.stderr):
            try:
                stream.flush()
            except Exception:  # pylint: disable=broad-except
                pass
        gc.collect()  # what this download held, before the next one


def field(data):
    return b"%d\n%s\n" % (len(data), data)


def read_request(reader):
    """(kind, ID, fields) of the next request, or None once orvane has gone."""
    line = reader.readline()
    if not line:
        return None
    kind, request_id, count = line.split()
    if kind not in (b"download", b"version"):
        raise ValueError("unknown request")
    fields = []
    for _ in range(int(count)):
        length = int(reader.readline())
        data = reader.read(length + 1)
        if len(data) != length + 1:
            return None
        fields.append(os.fsdecode(data[:length]))
    return kind, request_id, fields


def answer_version(channel, request_id):
    """The version of the yt_dlp imported, as yt-dlp --version prints it."""
    try:
        from yt_dlp.version import __version__  # pylint: disable=import-outside-toplevel
        version = str(__version__)
    except Exception:  # pylint: disable=broad-except
        version = ""
    channel.sendall(b"version " + request_id + b"\n" + field(version.encode("utf-8", "replace")))


def plain_zip_main(path):
    """Whether the zip at PATH has yt-dlp's own __main__.py."""
    import zipfile  # pylint: disable=import-outside-toplevel
    try:
        with zipfile.ZipFile(path) as archive:
            text = archive.read("__main__.py").decode("utf-8")
    except (OSError, KeyError, UnicodeDecodeError, zipfile.BadZipFile):
        return False
    statements = set()
    for line in text.splitlines():
        line = line.strip().replace('"', "'")
        if line and not line.startswith("#"):
            statements.add(line)
    return statements <= ZIP_MAIN_STATEMENTS and {"import yt_dlp", "yt_dlp.main()"} <= statements


def import_engine(form, path):
    """(yt_dlp, where it came from) as the launcher or the zip release would
    import it, or (None, why not)."""
    if form == "zip":
        if not plain_zip_main(path):
            return None, "the zip's __main__.py is not yt-dlp's own"
        sys.path.insert(0, path)
    else:
        sys.path.insert(0, os.path.dirname(os.path.realpath(path)))
    try:
        import yt_dlp  # pylint: disable=import-outside-toplevel
    except ImportError:
        return None, "cannot import yt_dlp"
    source = os.path.dirname(os.path.realpath(yt_dlp.__file__ or ""))
    if form == "zip":
        if not source.startswith(os.path.realpath(path) + os.sep):
            return None, "the zip holds no yt_dlp of its own"
        source = path
    if not callable(getattr(yt_dlp, "main", None)):
        return None, "yt_dlp has no main"
    # What the import made lives as long as the helper: the collection after
    # each download need not look at it again.
    if hasattr(gc, "freeze"):
        gc.collect()
        gc.freeze()
    return yt_dlp, source


def serve(channel, form, path, stop_signals):
    reader = channel.makefile("rb")
    yt_dlp, source = import_engine(form, path)
    if stops:
        # Python may swallow a KeyboardInterrupt raised inside the import
        # machinery: the stop still ends the helper.
        return
    if yt_dlp is None:
        channel.sendall(b"unsupported " + source.encode() + b"\n")
        return
    channel.sendall(b"ready\n" + field(os.fsencode(source)))
    while True:
        request = read_request(reader)
        if request is None:
            return
        kind, request_id, fields = request
        if kind == b"version":
            answer_version(channel, request_id)
            continue
        channel.sendall(b"started " + request_id + b"\n")
        status = run_engine(yt_dlp, form, path, fields[0], fields[1:])
        # A stop that comes from here on finds the answer either sent whole
        # or not sent.
        signal.pthread_sigmask(signal.SIG_BLOCK, stop_signals)
        if stops:
            return
        channel.sendall(b"done %s %d\n" % (request_id, status))
        signal.pthread_sigmask(signal.SIG_UNBLOCK, stop_signals)


def main():
    # What the engine starts does not get the channel.
    os.set_inheritable(CHANNEL_FD, False)
    # A signal ignored from the start (a job started with "&") stays so.
    if signal.getsignal(signal.SIGINT) != signal.SIG_IGN:
        signal.signal(signal.SIGINT, on_stop)
    form, path = sys.argv[1], sys.argv[2]
    # SIGTERM and SIGHUP keep their default course: they end the helper as
    # they end an engine process. SIGINT is what the engine itself answers.
    stop_signals = [int(number) for number in sys.argv[3].split(",")]
    channel = socket.socket(fileno=CHANNEL_FD)
    try:
        serve(channel, form, path, stop_signals)
    except (BrokenPipeError, ConnectionResetError):
        pass  # orvane has gone
    except BaseException:  # pylint: disable=broad-except
        if not stops:
            raise
    if stops:
        return 128 + stops[0]
    return 0


if __name__ == "__main__":
    sys.exit(main())
