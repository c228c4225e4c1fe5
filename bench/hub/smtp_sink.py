#!/usr/bin/python3
"""A fast SMTP sink for the email benchmark, on 127.0.0.1: STARTTLS (certificate made at start
in <dir>), any AUTH PLAIN or LOGIN accepted, each message read in large pieces and dropped.
A thread per connection on blocking sockets, so that reading runs at the TLS library's speed.
Prints "READY <port>" when listening; writes the number of messages and bytes taken to
<dir>/count. Ends when its stdin closes."""
import os
import socket
import socketserver
import ssl
import subprocess
import sys
import threading

OUT = sys.argv[1]
lock = threading.Lock()
taken = [0, 0]


def certificates():
    key = ("-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1")
    subprocess.run(["openssl", "req", "-x509", *key, "-nodes", "-keyout", "key.pem", "-out", "cert.pem", "-days", "2",
                    "-subj", "/CN=localhost", "-addext", "subjectAltName=IP:127.0.0.1"],
                   check=True, capture_output=True, cwd=OUT)


CTX = None


class Session(socketserver.BaseRequestHandler):
    def setup(self):
        self.sock = self.request
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.buffer = b""

    def line(self):
        while b"\r\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                return None
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\r\n", 1)
        return line

    def say(self, text):
        self.sock.sendall(text.encode() + b"\r\n")

    def data(self):
        # The data ends with "\r\n.\r\n", the last bytes the client sends before our reply.
        tail = (b"\r\n" + self.buffer)[-5:]
        size = len(self.buffer)
        self.buffer = b""
        view = bytearray(1 << 20)
        while tail != b"\r\n.\r\n":
            n = self.sock.recv_into(view)
            if not n:
                return False
            size += n
            tail = (tail + bytes(view[max(0, n - 5):n]))[-5:]
        with lock:
            taken[0] += 1
            taken[1] += size
            with open(os.path.join(OUT, "count"), "w") as f:
                f.write("%d %d\n" % tuple(taken))
        return True

    def handle(self):
        self.say("220 sink ready")
        tls = False
        while True:
            cmd = self.line()
            if cmd is None:
                return
            verb = cmd[:4].upper()
            if verb in (b"EHLO", b"HELO"):
                self.say("250-sink\r\n250-8BITMIME\r\n" + ("250 AUTH PLAIN LOGIN" if tls else "250 STARTTLS"))
            elif verb == b"STAR":
                self.say("220 go ahead")
                self.sock = CTX.wrap_socket(self.sock, server_side=True)
                self.buffer = b""
                tls = True
            elif verb == b"AUTH":
                parts = cmd.split()
                if parts[1].upper() == b"LOGIN":
                    for prompt in ("334 VXNlcm5hbWU6", "334 UGFzc3dvcmQ6"):
                        self.say(prompt)
                        self.line()
                elif len(parts) == 2:
                    self.say("334 ")
                    self.line()
                self.say("235 ok")
            elif verb in (b"MAIL", b"RCPT", b"RSET", b"NOOP"):
                self.say("250 ok")
            elif verb == b"DATA":
                self.say("354 go on")
                if not self.data():
                    return
                self.say("250 taken")
            elif verb == b"QUIT":
                self.say("221 bye")
                return
            else:
                self.say("502 no")


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    global CTX
    certificates()
    CTX = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    CTX.load_cert_chain(os.path.join(OUT, "cert.pem"), os.path.join(OUT, "key.pem"))
    threading.Thread(target=lambda: (sys.stdin.buffer.read(), os._exit(0)), daemon=True).start()
    server = Server(("127.0.0.1", 0), Session)
    print("READY %d" % server.server_address[1], flush=True)
    server.serve_forever()


main()
