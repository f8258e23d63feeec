#!/usr/bin/python3
"""Update servers for the updater tests, on 127.0.0.1 only: an explicit-FTPS server (pyftpdlib)
listing ROOT and an HTTPS server delivering ROOT below /updates/ and /velk/updates/, both with a
certificate of a throwaway certificate authority. Prints one JSON line with the ports and the CA
file, then serves until stdin closes.

Files in ROOT holding a path (as requested) make the HTTPS server misbehave for that path:
.cut sends half of the file and drops the connection, like a server that goes away in the middle of
a download; .endless sends an endless body; .trickle sends two bytes a second; .redirect answers
302 with another address."""
import argparse, json, os, select, ssl, subprocess, sys, threading, time
from http.server import ThreadingHTTPServer, SimpleHTTPRequestHandler
from urllib.parse import unquote

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer


def make_certificates(folder):
    ca_key, ca_crt = os.path.join(folder, "ca.key"), os.path.join(folder, "ca.pem")
    key, csr, crt = (os.path.join(folder, n) for n in ("server.key", "server.csr", "server.pem"))
    ext = os.path.join(folder, "server.ext")
    run = lambda *a: subprocess.run(a, check=True, capture_output=True)
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca_crt,
        "-days", "2", "-subj", "/CN=Sonavo Test CA")
    run("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj", "/CN=127.0.0.1")
    with open(ext, "w") as f:
        f.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n")
    run("openssl", "x509", "-req", "-in", csr, "-CA", ca_crt, "-CAkey", ca_key, "-CAcreateserial",
        "-out", crt, "-days", "2", "-extfile", ext)
    return ca_crt, crt, key


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--root", required=True)
    p.add_argument("--certs", required=True)
    p.add_argument("--user", default="renovo")
    p.add_argument("--password", default="geheim")
    p.add_argument("--plain", action="store_true", help="FTP without TLS")
    a = p.parse_args()
    ca, crt, key = make_certificates(a.certs)
    root = os.path.abspath(a.root)

    auth = DummyAuthorizer()
    auth.add_user(a.user, a.password, root, perm="elr")
    if a.plain:
        handler = FTPHandler
    else:
        from OpenSSL import SSL
        handler = TLS_FTPHandler
        handler.certfile = crt
        handler.keyfile = key
        # curl resumes the control connection's TLS session on each data connection (as FTPS
        # servers expect); OpenSSL refuses that on a server context without a session id context.
        context = SSL.Context(SSL.TLS_SERVER_METHOD)
        context.use_certificate_chain_file(crt)
        context.use_privatekey_file(key)
        context.set_session_id(b"renovo-tests")
        handler.ssl_context = context

        class EarlyTLS_DTPHandler(TLS_DTPHandler):
            # curl starts the data connection's TLS handshake as soon as it has connected, before
            # it sends the transfer command; pyftpdlib would only answer it once the transfer starts.
            def __init__(self, sock, cmd_channel):
                super().__init__(sock, cmd_channel)
                if getattr(self, "_ssl_accepting", False) and self.socket.fileno() != -1:
                    deadline = time.monotonic() + 10
                    try:
                        while True:
                            try:
                                self.socket.do_handshake()
                                break
                            except SSL.WantReadError:
                                select.select([self.socket], [], [], 0.5)
                            except SSL.WantWriteError:
                                select.select([], [self.socket], [], 0.5)
                            if time.monotonic() > deadline:
                                raise TimeoutError("no TLS handshake on the data connection")
                    except Exception:
                        self.close()
                        return
                    self._ssl_accepting = False
                    self._ssl_established = True

        handler.dtp_handler = EarlyTLS_DTPHandler
        handler.tls_control_required = True
        handler.tls_data_required = True
    handler.authorizer = auth
    handler.passive_ports = None
    handler.use_gmt_times = True
    ftp = FTPServer(("127.0.0.1", 0), handler)
    ftp_port = ftp.socket.getsockname()[1]
    threading.Thread(target=ftp.serve_forever, kwargs={"handle_exit": False}, daemon=True).start()

    class Handler(SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def translate_path(self, path):
            path = unquote(path.split("?", 1)[0])
            for prefix in ("/velk/updates/", "/updates/"):
                if path.startswith(prefix):
                    rel = os.path.normpath(path[len(prefix):]).lstrip("/")
                    if rel.startswith(".."):
                        break
                    base = os.path.join(root, "velk") if prefix == "/velk/updates/" else root
                    return os.path.join(base, rel)
            return os.path.join(root, ".nothing-here")

        def misbehaves(self, mode):
            control = os.path.join(root, "." + mode)
            if not os.path.exists(control):
                return False
            with open(control) as f:
                return unquote(self.path) == f.read().strip()

        def do_GET(self):
            try:
                if self.misbehaves("endless"):
                    self.send_response(200)
                    self.end_headers()
                    while True:
                        self.wfile.write(b"x" * 65536)
                if self.misbehaves("trickle"):
                    self.send_response(200)
                    size = os.path.getsize(self.translate_path(self.path))
                    self.send_header("Content-Length", str(size))
                    self.end_headers()
                    while True:
                        self.wfile.write(b"xx")
                        self.wfile.flush()
                        time.sleep(1)
                if self.misbehaves("redirect"):
                    self.send_response(302)
                    self.send_header("Location", "https://127.0.0.1:1/elsewhere")
                    self.send_header("Content-Length", "7")
                    self.end_headers()
                    self.wfile.write(b"moved!\n")
                    return
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
                return
            cut = os.path.join(root, ".cut")
            if os.path.exists(cut):
                with open(cut) as f:
                    wanted = f.read().strip()
                if unquote(self.path) == wanted:
                    data = open(self.translate_path(self.path), "rb").read()
                    self.send_response(200)
                    self.send_header("Content-Length", str(len(data)))
                    self.end_headers()
                    self.wfile.write(data[: len(data) // 2])
                    self.wfile.flush()
                    self.close_connection = True
                    return
            return super().do_GET()

    httpd = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(crt, key)
    httpd.socket = ctx.wrap_socket(httpd.socket, server_side=True)
    https_port = httpd.server_address[1]
    threading.Thread(target=httpd.serve_forever, daemon=True).start()

    print(json.dumps({"ftp": ftp_port, "https": https_port, "ca": ca}), flush=True)
    sys.stdin.read()
    httpd.shutdown()
    ftp.close_all()


if __name__ == "__main__":
    main()
