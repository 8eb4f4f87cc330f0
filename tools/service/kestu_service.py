#!/usr/bin/env python3
"""Stand-in for the kestu cloud service, for tests and the demo: one HTTP
server on 127.0.0.1 playing the API, transcode, upload and web hosts, with
an optional TLS listener, an optional second loopback address (a second
host), media files with byte ranges, static web pages, scripted replies and
a request log (admin API under /__admin/, see admin.py).

  kestu_service.py --port 0 --port-file PORT [--tls-port 0 --tls-port-file F
      (--cert C --key K | --make-certs DIR)] [--second-host 127.0.0.2]
      [--media DIR] [--web DIR] [--lib LIB] [--key1 K1 --key2 K2]
      [--thumb-salt S] [--state STATE.json]
  kestu_service.py --make-certs DIR      # only make the certificates

The plain port also accepts TLS (the first byte tells) when a certificate
is configured, so that a client that upgrades http to https on the same
port still reaches the service."""

import sys

sys.dont_write_bytecode = True

import argparse
import json
import os
import signal
import ssl
import subprocess
import threading
from http.server import ThreadingHTTPServer

import certs
from codec import DEFAULT_KEY1, DEFAULT_KEY2, Codec, CodecError, check_keys
from handler import Handler
from store import Store

HOST = "127.0.0.1"
DEFAULT_THUMB_SALT = "680912"   # the viewers' default (thumb_salt)


class App:
    """What every connection shares."""

    def __init__(self, store, codec, media_dir, web_dir, thumb_salt, hold_max, verbose):
        self.store = store
        self.codec = codec
        self.media_dir = media_dir
        self.web_dir = web_dir
        self.thumb_salt = thumb_salt
        self.hold_max = hold_max
        self.verbose = verbose
        self.bases = {}


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, port, app, tls_context, tls_only, host=HOST):
        self.app = app
        self.tls_context = tls_context
        self.tls_only = tls_only
        super().__init__((host, port), Handler)

    def local(self):
        """"address:port" this listener answers on."""
        return "%s:%d" % self.server_address[:2]

    def handle_error(self, request, client_address):
        if self.app.verbose:
            super().handle_error(request, client_address)


def parse_args(argv):
    p = argparse.ArgumentParser(description="Stand-in kestu cloud service.")
    p.add_argument("--port", type=int, help="plain HTTP port (0: any free port)")
    p.add_argument("--port-file", help="file that receives the chosen port once listening")
    p.add_argument("--tls-port", type=int, help="TLS port (0: any free port)")
    p.add_argument("--tls-port-file", help="file that receives the chosen TLS port once listening")
    p.add_argument("--cert", help="server certificate (PEM)")
    p.add_argument("--key", help="server key (PEM)")
    p.add_argument("--make-certs", metavar="DIR",
                   help="create ca.pem, other-ca.pem, server.pem and server.key in DIR when missing; "
                        "they are used unless --cert/--key are given")
    p.add_argument("--second-host", metavar="ADDR",
                   help="a second loopback address (e.g. 127.0.0.2) the plain port answers on too, "
                        "as a second host ({base2})")
    p.add_argument("--media", help="folder of files served under /media/<name>")
    p.add_argument("--web", help="folder of static web pages served under /web/<path>")
    p.add_argument("--thumb-salt", default=DEFAULT_THUMB_SALT, help="salt of signed thumbnail URLs")
    p.add_argument("--lib", help="stand-in encoding library (default: "
                                 "$KESTU_BUILD_DIR/tools/lib/libeckestu.so)")
    p.add_argument("--key1", default=DEFAULT_KEY1)
    p.add_argument("--key2", default=DEFAULT_KEY2)
    p.add_argument("--state", help="initial data (JSON object)")
    p.add_argument("--hold-max", type=float, default=120.0,
                   help="longest time a never_answer script holds a connection, in seconds")
    p.add_argument("--verbose", action="store_true", help="log every request to stderr")
    args = p.parse_args(argv)
    if args.port is None and args.tls_port is None and not args.make_certs:
        p.error("give --port, --tls-port or --make-certs")
    if args.second_host is not None and args.port is None:
        p.error("--second-host needs --port")
    return args


def fail(message):
    sys.stderr.write("kestu_service: %s\n" % message)
    sys.exit(2)


def load_state(path):
    if not path:
        return {}
    try:
        with open(path, encoding="utf-8") as f:
            state = json.load(f)
    except (OSError, ValueError) as e:
        fail("cannot read the state file: %s" % e)
    if not isinstance(state, dict):
        fail("the state file must hold a JSON object")
    return state


def load_codec(args):
    try:
        check_keys(args.key1, args.key2)
    except ValueError as e:
        fail(str(e))
    path = args.lib
    if not path and os.environ.get("KESTU_BUILD_DIR"):
        path = os.path.join(os.environ["KESTU_BUILD_DIR"], "tools", "lib", "libeckestu.so")
    if not path:
        sys.stderr.write("kestu_service: no encoding library; play requests are refused\n")
        return None
    try:
        return Codec(path, args.key1, args.key2)
    except (OSError, CodecError) as e:
        fail("cannot load the encoding library %s: %s" % (path, e))


def tls_context(args):
    if args.make_certs:
        try:
            cert, key, _ = certs.make_certs(args.make_certs)
        except (OSError, subprocess.CalledProcessError) as e:
            fail("cannot make certificates: %s" % e)
        args.cert = args.cert or cert
        args.key = args.key or key
    if not args.cert or not args.key:
        return None
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    try:
        context.load_cert_chain(args.cert, args.key)
    except (OSError, ssl.SSLError) as e:
        fail("cannot load the certificate: %s" % e)
    return context


def second_server(host, port, app, context):
    """The plain listener on the second address: the first one's port when
    it is free there, else any free port; None (with a warning) when the
    address cannot be used at all."""
    for candidate in (port, 0):
        try:
            return Server(candidate, app, context, False, host)
        except OSError as e:
            error = e
    sys.stderr.write("kestu_service: no second host on %s: %s\n" % (host, error))
    return None


def write_port(path, port):
    if path:
        temp = path + ".tmp"
        with open(temp, "w") as f:
            f.write("%d\n" % port)
        os.replace(temp, path)


def main(argv):
    args = parse_args(argv)
    context = tls_context(args)
    if args.port is None and args.tls_port is None:
        return 0
    if args.tls_port is not None and context is None:
        fail("--tls-port needs --cert and --key, or --make-certs")
    for option, folder in (("media", args.media), ("web", args.web)):
        if folder and not os.path.isdir(folder):
            fail("no %s folder %s" % (option, folder))
    app = App(Store(load_state(args.state)), load_codec(args), args.media, args.web, args.thumb_salt,
              args.hold_max, args.verbose)

    servers = []
    try:
        if args.port is not None:
            servers.append((Server(args.port, app, context, False), args.port_file, "base", "port", "http"))
        if args.tls_port is not None:
            servers.append((Server(args.tls_port, app, context, True), args.tls_port_file, "tls_base",
                            "tls_port", "https"))
        if args.second_host is not None:
            second = second_server(args.second_host, servers[0][0].server_address[1], app, context)
            if second is not None:
                servers.append((second, None, "base2", "port2", "http"))
    except OSError as e:
        fail("cannot listen: %s" % e)
    app.bases = {"base": "", "tls_base": "", "base2": "", "port": "", "tls_port": "", "port2": ""}
    for server, _, base, port, scheme in servers:
        app.bases[port] = str(server.server_address[1])
        app.bases[base] = "%s://%s" % (scheme, server.local())

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    for server, port_file, *_ in servers:
        threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True).start()
        write_port(port_file, server.server_address[1])
    sys.stderr.write("kestu_service: listening on %s\n" % ", ".join(
        app.bases[b] for b in ("base", "tls_base", "base2") if app.bases[b]))
    # A stand-in outlives no one: when the process that started it is gone
    # (a test that crashed), it stops too.
    parent = os.getppid()
    while not stop.wait(0.5):
        if os.getppid() != parent:
            break
    app.store.stopping.set()
    for server, *_ in servers:
        server.shutdown()
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
