#!/usr/bin/env python3
"""A small media server on 127.0.0.1 for the end-to-end tests.

Serves /video.mp4 and /audio.mp3 at once (and /video-NAME.mp4 as the
former, so that many downloads can have names of their own), /slow.mp4 a little at a time (it
takes minutes), /delayed.mp4 only after three seconds, and 404 for anything
else. Picks a free port and writes it
to the file named by its one argument once it listens.
"""

import http.server
import os
import sys
import time

MEDIA = {
    "/video.mp4": ("video/mp4", b"\x00\x00\x00\x18ftypmp42" + b"v" * 4096),
    "/audio.mp3": ("audio/mpeg", b"ID3\x04\x00\x00\x00\x00\x00\x00" + b"a" * 4096),
}
SLOW_SIZE = 10 * 1024 * 1024


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path == "/slow.mp4":
            self.send_response(200)
            self.send_header("Content-Type", "video/mp4")
            self.send_header("Content-Length", str(SLOW_SIZE))
            self.end_headers()
            try:
                for _ in range(SLOW_SIZE // 1024):
                    self.wfile.write(b"s" * 1024)
                    self.wfile.flush()
                    time.sleep(0.05)
            except (BrokenPipeError, ConnectionResetError):
                pass
            return
        if self.path.startswith("/video-") and self.path.endswith(".mp4"):
            self.path = "/video.mp4"
        if self.path == "/delayed.mp4":
            time.sleep(3)
            self.path = "/video.mp4"
        if self.path not in MEDIA:
            self.send_error(404)
            return
        content_type, body = MEDIA[self.path]
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    port_file = sys.argv[1]
    with open(port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
