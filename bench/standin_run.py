"""What the benchmarks that play a viewer share: a run with a stand-in
service of its own (its state, media and the build's encoding library, the
viewer's client configuration pointing at it), the stand-in host, and the
viewer's end through the host's EXIT. Imported by reopen_bench.py and
slider_clicks.py."""

import json
import os
import subprocess
import sys
import time

USER, COOKIE = "10001", "UID=10001_bench"


class StandinRun:
    """One viewer run against a fresh stand-in service: `state` is its state,
    `media` the folder it serves; the viewer's log goes to viewer.log in
    `scratch` at `log_level`; with `tls` the service also listens with TLS,
    its authority trusted by the viewer."""

    def __init__(self, source, media, build, scratch, state, log_level="3", tls=False):
        self.build, self.scratch = build, scratch
        os.makedirs(scratch, exist_ok=True)
        with open(os.path.join(scratch, "state.json"), "w") as f:
            json.dump(state, f)
        port_file = os.path.join(scratch, "port")
        library = os.path.join(build, "tools/lib/libeckestu.so")
        extra = ["--tls-port", "0", "--make-certs", os.path.join(scratch, "certs")] if tls else []
        self.service = subprocess.Popen(
            [sys.executable, os.path.join(source, "tools/service/kestu_service.py"), "--port", "0",
             "--port-file", port_file, "--state", os.path.join(scratch, "state.json"), "--media", media,
             "--lib", library] + extra,
            stderr=subprocess.DEVNULL)
        for _ in range(200):
            if os.path.exists(port_file) and open(port_file).read().strip():
                break
            time.sleep(0.05)
        self.base = "http://127.0.0.1:" + open(port_file).read().strip()
        with open(os.path.join(scratch, "service.conf"), "w") as f:
            f.write("[General]\n")
            for key in ("api_base", "transcode_base", "upload_base", "thumb_base", "web_base"):
                f.write("%s=%s\n" % (key, self.base))
            f.write("encode_library=%s\n" % library)
            if tls:
                f.write("ca_file=%s\n" % os.path.join(scratch, "certs", "ca.pem"))
        self.log = os.path.join(scratch, "viewer.log")
        self.env = dict(os.environ, KESTU_SERVICE_CONFIG=os.path.join(scratch, "service.conf"),
                        KESTU_LOG_FILE=self.log, KESTU_LOG_LEVEL=log_level, KESTU_STANDIN_IDLE_MS="3600000",
                        QT_QPA_PLATFORM="xcb",
                        PATH=os.path.join(build, "tools/hostbin") + os.pathsep + os.environ["PATH"])
        self.host = self.viewer = None

    def start_host(self):
        self.host = subprocess.Popen([os.path.join(self.build, "tools/hostbin/kestu")], stdin=subprocess.PIPE,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=self.env, text=True)

    def command(self, line):
        self.host.stdin.write(line + "\n")
        self.host.stdin.flush()

    def logged(self, text):
        """Whether the viewer's log holds `text`."""
        try:
            with open(self.log, errors="replace") as f:
                return text in f.read()
        except OSError:
            return False

    def end_viewer(self):
        """The host's EXIT to the viewer (killed after 20 s), then the host's end."""
        self.command('send {"id":"EXIT","user":"%s","cookie":"%s"}' % (USER, COOKIE))
        try:
            self.viewer.wait(20)
        except subprocess.TimeoutExpired:
            self.viewer.kill()
            self.viewer.wait()
        self.command("quit")
        self.host.stdin.close()
        try:
            self.host.wait(10)
        except subprocess.TimeoutExpired:
            self.host.kill()

    def stop_service(self):
        self.service.terminate()
        self.service.wait()
