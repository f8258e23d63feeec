#!/usr/bin/python3
"""Update servers for the updater tests, on 127.0.0.1 only: an explicit-FTPS server (pyftpdlib)
listing ROOT and an HTTPS server delivering ROOT below /updates/ and /velk/updates/, both with a
certificate of a throwaway certificate authority. Prints one JSON line with the ports and the CA
file, then serves until stdin closes.

A file ROOT/.cut holding a path (as requested) makes the HTTPS server send half of that file and
drop the connection, like a server that goes away in the middle of a download."""
import argparse, json, os, ssl, subprocess, sys, threading
from http.server import ThreadingHTTPServer, SimpleHTTPRequestHandler
from urllib.parse import unquote

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import TLS_FTPHandler, FTPHandler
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
        handler = TLS_FTPHandler
        handler.certfile = crt
        handler.keyfile = key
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

        def do_GET(self):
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
