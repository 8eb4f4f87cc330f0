"""A private certificate authority and a server certificate for 127.0.0.1
and localhost, made with the openssl command, so that tests can trust the
authority by configuration (and see an unrelated one fail)."""

import os
import subprocess
import tempfile

CA = "ca.pem"
CA_KEY = "ca.key"
OTHER_CA = "other-ca.pem"
SERVER_CERT = "server.pem"
SERVER_KEY = "server.key"

_DAYS = "3650"
_CURVE = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]


def _openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def _make_ca(cert, key, name):
    _openssl("req", "-x509", *_CURVE, "-keyout", key, "-out", cert, "-days", _DAYS, "-subj", "/CN=" + name,
             "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign")


def make_certs(folder):
    """Creates the files in `folder` unless they are there already; returns
    (server certificate, server key, authority certificate)."""
    os.makedirs(folder, exist_ok=True)
    path = lambda name: os.path.join(folder, name)
    wanted = [CA, CA_KEY, OTHER_CA, SERVER_CERT, SERVER_KEY]
    if all(os.path.isfile(path(n)) for n in wanted):
        return path(SERVER_CERT), path(SERVER_KEY), path(CA)
    with tempfile.TemporaryDirectory() as work:
        _make_ca(path(CA), path(CA_KEY), "kestu stand-in test CA")
        _make_ca(path(OTHER_CA), os.path.join(work, "other.key"), "kestu stand-in unrelated CA")
        csr = os.path.join(work, "server.csr")
        ext = os.path.join(work, "server.ext")
        with open(ext, "w") as f:
            f.write("basicConstraints=critical,CA:FALSE\n"
                    "keyUsage=critical,digitalSignature,keyEncipherment\n"
                    "extendedKeyUsage=serverAuth\n"
                    "subjectAltName=IP:127.0.0.1,DNS:localhost\n")
        _openssl("req", *_CURVE, "-keyout", path(SERVER_KEY), "-out", csr, "-subj", "/CN=127.0.0.1")
        _openssl("x509", "-req", "-in", csr, "-CA", path(CA), "-CAkey", path(CA_KEY),
                 "-set_serial", str(int.from_bytes(os.urandom(8), "big")), "-days", _DAYS,
                 "-extfile", ext, "-out", path(SERVER_CERT))
    os.chmod(path(SERVER_KEY), 0o600)
    os.chmod(path(CA_KEY), 0o600)
    return path(SERVER_CERT), path(SERVER_KEY), path(CA)
