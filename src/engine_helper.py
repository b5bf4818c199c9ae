"""orvane's engine helper: yt-dlp run inside one Python process for a whole
batch, with a fresh engine instance for each download.

orvane starts it on the interpreter that yt-dlp's own launcher or zip
release names, as

    PYTHON -c CODE FORM PATH

FORM being "launcher" or "zip" and PATH that file, with a socket as
descriptor 3 for requests and answers; standard input, output and error are
the engine's own, shared with orvane. Messages, one per line:

    helper -> orvane  "ready" once yt_dlp is imported, or "unsupported WHY"
    orvane -> helper  "download N", then N fields, each "LENGTH" and a line
                      of that many bytes: the working folder, then the
                      engine's arguments (what follows its name)
    helper -> orvane  "done STATUS" (the engine's result, 0 meaning all was
                      downloaded) or "error NAME" (an exception was raised)

The helper ends when the socket closes, and at an interruption.
"""

import gc
import os
import socket
import sys

CHANNEL_FD = 3


def engine_status(code):
    """The exit status a yt-dlp process would have had for SystemExit(code)."""
    if code is None:
        return 0
    if isinstance(code, int):
        return code
    # A message: Python prints it and exits with status 1.
    sys.stderr.write(str(code) + "\n")
    return 1


def download(yt_dlp, folder, args):
    """One download, as `yt-dlp ARGS` run in FOLDER would do it: the options
    from yt-dlp's own parser, and an engine instance that lives for this
    request alone. Returns the answer for orvane."""
    os.chdir(folder)
    sys.argv = ["yt-dlp"] + args
    try:
        _, _, urls, options = yt_dlp.parse_options(args)
        with yt_dlp.YoutubeDL(options) as engine:
            status = engine.download(urls)
        return "done %d" % status
    except KeyboardInterrupt:
        raise  # the user's stop is not a failed download
    except SystemExit as exit_request:
        return "done %d" % engine_status(exit_request.code)
    except BaseException as error:  # pylint: disable=broad-except
        return "error " + type(error).__name__
    finally:
        sys.stdout.flush()
        sys.stderr.flush()
        engine = None
        gc.collect()  # the instance and all it held, before the next one


def read_request(reader):
    """The fields of the next request, or None once orvane has gone."""
    line = reader.readline()
    if not line:
        return None
    kind, count = line.split()
    if kind != b"download":
        raise ValueError("unknown request")
    fields = []
    for _ in range(int(count)):
        length = int(reader.readline())
        data = reader.read(length + 1)
        if len(data) != length + 1:
            return None
        fields.append(os.fsdecode(data[:length]))
    return fields


def import_engine(form, path):
    """yt_dlp as the launcher or the zip release would import it, or None."""
    # The working folder is the download folder: never a place for modules.
    sys.path[:] = [entry for entry in sys.path if entry not in ("", ".")]
    if form == "zip":
        sys.path.insert(0, path)
    else:
        sys.path.insert(0, os.path.dirname(os.path.realpath(path)))
    try:
        import yt_dlp  # pylint: disable=import-outside-toplevel
    except ImportError:
        return None
    if form == "zip" and not os.path.realpath(yt_dlp.__file__).startswith(
            os.path.realpath(path) + os.sep):
        return None  # the zip holds no yt_dlp of its own
    yt_dlp._IN_CLI = True  # pylint: disable=protected-access
    # What the import made lives as long as the helper: the collection after
    # each download need not look at it again.
    if hasattr(gc, "freeze"):
        gc.collect()
        gc.freeze()
    return yt_dlp


def main():
    form, path = sys.argv[1], sys.argv[2]
    channel = socket.socket(fileno=CHANNEL_FD)
    reader = channel.makefile("rb")
    try:
        yt_dlp = import_engine(form, path)
        if yt_dlp is None or not hasattr(yt_dlp, "parse_options"):
            channel.sendall(b"unsupported cannot import yt_dlp from " + os.fsencode(path) + b"\n")
            return 0
        channel.sendall(b"ready\n")
        while True:
            fields = read_request(reader)
            if fields is None:
                return 0
            try:
                answer = download(yt_dlp, fields[0], fields[1:])
            except KeyboardInterrupt:
                # As yt-dlp itself says it; orvane stops the batch.
                sys.stderr.write("\nERROR: Interrupted by user\n")
                return 1
            channel.sendall(answer.encode() + b"\n")
    except KeyboardInterrupt:
        return 130
    except (BrokenPipeError, ConnectionResetError):
        return 0  # orvane has gone


if __name__ == "__main__":
    sys.exit(main())
