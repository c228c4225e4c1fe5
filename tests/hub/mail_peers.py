#!/usr/bin/python3
"""Mail peers for the hub's tests, on 127.0.0.1 only:

- an SMTP server (aiosmtpd) that requires STARTTLS and AUTH (user "hub", password "s3cret"),
  refuses recipients that begin with "reject" (550) or "busy" (451), and saves every message;
- an HTTPS server with a sign-in service (/auth, /token: authorisation code with PKCE S256,
  refresh; the refresh token "rt-test" is always good) and the REST send call (/gmail/v1/users/me/messages/send, bearer token, base64url
  MIME in {"raw": ...});
- a TCP port that accepts and then says nothing (a stalled server);
- the text services (media upload, URL shortener, messaging service): text_peers.py.

Certificates are made at start with openssl: <dir>/ca.pem signs the servers' certificate.
Each received message is saved as <dir>/mail/<n>.eml with <n>.json (envelope, headers, parts)
read by the tests. <dir>/control.json, read on every request, changes the behaviour:
  {"deny": true}                  /auth answers with error=access_denied
  {"expires_in": 3600}            lifetime of the tokens issued
  {"send_reply": [status, body]}  the REST send call answers with this
  {"invalid_tokens": ["..."]}     access tokens that are refused from now on
  {"hold_quit": true}             QUIT is answered only once <dir>/quit_release exists (at most
                                  60 s); <dir>/quit_waiting says that a QUIT waits
  {"hold_data": true}             the message of a DATA command is taken (saved and answered) only
                                  once <dir>/data_release exists (at most 60 s; the file stays, so
                                  later messages pass); <dir>/data_waiting holds how many wait now
  {"stall": "AUTH"}               the command named (EHLO, STARTTLS, AUTH, MAIL, RCPT, DATA) gets no
                                  answer while the control says so (at most 60 s); "TLS": STARTTLS is
                                  accepted and the handshake never comes; "MESSAGE": the message
                                  after DATA is taken but not answered; <dir>/stalling names the
                                  command while a stall lasts
  {"delay_data": 3}               the message of a DATA command is saved at once and answered only
                                  this many seconds later (a server that checks what it took)
  {"hold_token": true}            a request to /token is taken but answered only once
                                  <dir>/token_release exists (at most 60 s; the file stays, so later
                                  requests pass); <dir>/token_waiting holds how many wait now
Every answer of /token adds one to the count in <dir>/token_answered (written before the answer).
Prints "READY smtp=<port> https=<port> stall=<port>" when listening.
"""
import asyncio
import base64
import hashlib
import http.server
import json
import os
import socket
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse
from email import policy
from email.parser import BytesParser

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import text_peers  # noqa: E402  (the text services on the same HTTPS server)

OUT = sys.argv[1]
API_KEY = sys.argv[2] if len(sys.argv) > 2 else "test-api-key"
CLIENT_ID = "test-client.apps.example"
CLIENT_SECRET = "test-client-secret"
os.makedirs(os.path.join(OUT, "mail"), exist_ok=True)
lock = threading.Lock()
counter = [0]
token_counter = [0]


def control():
    try:
        with open(os.path.join(OUT, "control.json")) as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


def make_certificates():
    def run(*args):
        subprocess.run(["openssl", *args], check=True, capture_output=True, cwd=OUT)

    key = ("-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1")
    run("req", "-x509", *key, "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
        "-subj", "/CN=Hub Test CA")
    with open(os.path.join(OUT, "san.cnf"), "w") as f:
        f.write("subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n")
    run("req", *key, "-nodes", "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=localhost")
    run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
        "server.pem", "-days", "2", "-extfile", "san.cnf")


def summary(raw, envelope):
    msg = BytesParser(policy=policy.default).parsebytes(raw)
    parts = []
    html = None
    text = None
    for part in msg.walk():
        if part.is_multipart():
            parts.append({"type": part.get_content_type()})
            continue
        payload = part.get_payload(decode=True) or b""
        entry = {
            "type": part.get_content_type(),
            "cid": (part.get("Content-ID") or "").strip("<>"),
            "filename": part.get_filename() or "",
            "disposition": part.get_content_disposition() or "",
            "md5": hashlib.md5(payload).hexdigest(),
            "size": len(payload),
        }
        parts.append(entry)
        if entry["type"] == "text/html" and html is None:
            html = part.get_content()
        if entry["type"] == "text/plain" and text is None:
            text = part.get_content()
    bare_lf = b"\n" in raw.replace(b"\r\n", b"")
    return dict(envelope, subject=str(msg.get("Subject", "")), header_from=str(msg.get("From", "")),
                header_to=str(msg.get("To", "")), header_cc=str(msg.get("Cc", "")), parts=parts, html=html or "",
                text=text or "", bare_lf=bare_lf, size=len(raw))


def save(raw, envelope):
    with lock:
        counter[0] += 1
        n = counter[0]
    base = os.path.join(OUT, "mail", "%05d" % n)
    with open(base + ".eml", "wb") as f:
        f.write(raw)
    with open(base + ".tmp", "w") as f:
        json.dump(summary(raw, envelope), f)
    os.rename(base + ".tmp", base + ".json")


# SMTP ---------------------------------------------------------------------------------------

class Handler:
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.startswith("reject"):
            return "550 5.1.1 <%s>: Recipient address rejected" % address
        if address.startswith("busy"):
            return "451 4.3.0 Try again later"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if control().get("hold_data"):
            await hold_data()
        if await stall("MESSAGE"):
            return "451 4.3.0 Too late"  # the client has given up: not taken
        auth = session.auth_data
        login = auth.login.decode() if isinstance(auth, LoginPassword) else ""
        save(envelope.original_content, {"via": "smtp", "mail_from": envelope.mail_from,
                                         "rcpt_tos": envelope.rcpt_tos, "login": login})
        delay = control().get("delay_data")
        if delay:
            await asyncio.sleep(float(delay))
        return "250 Message accepted"

    async def handle_QUIT(self, server, session, envelope):
        if control().get("hold_quit"):
            waiting = os.path.join(OUT, "quit_waiting")
            release = os.path.join(OUT, "quit_release")
            open(waiting, "w").close()
            for _ in range(600):
                if os.path.exists(release):
                    break
                await asyncio.sleep(0.1)
            for f in (waiting, release):
                try:
                    os.remove(f)
                except OSError:
                    pass
        return "221 Bye"


def mark_stalling(command):
    path = os.path.join(OUT, "stalling")
    if command is None:
        try:
            os.remove(path)
        except OSError:
            pass
        return
    with open(path + ".tmp", "w") as f:
        f.write(command)
    os.rename(path + ".tmp", path)


async def stall(command):
    # Silence while the control names this command (a server that stopped answering); true
    # when there was any.
    if control().get("stall") != command:
        return False
    mark_stalling(command)
    try:
        for _ in range(600):
            if control().get("stall") != command:
                break
            await asyncio.sleep(0.1)
    finally:
        mark_stalling(None)
    return True


def stalling(command, method):
    async def smtp_command(self, arg):
        await stall(command)
        if command == "STARTTLS" and control().get("stall") == "TLS":
            # STARTTLS accepted, then no handshake.
            await self.push("220 Ready to start TLS")
            await stall("TLS")
            return
        return await method(self, arg)
    return smtp_command


class StallingSMTP(SMTP):
    """The SMTP server whose commands may go unanswered (control "stall")."""


for _command in ("EHLO", "STARTTLS", "AUTH", "MAIL", "RCPT", "DATA"):
    setattr(StallingSMTP, "smtp_" + _command, stalling(_command, getattr(SMTP, "smtp_" + _command)))


def count_file(name, change, counter=None):
    # A count the tests read, written whole (under the lock); without counter, the file's own.
    with lock:
        path = os.path.join(OUT, name)
        if counter is None:
            try:
                with open(path) as f:
                    value = int(f.read().strip() or 0)
            except (OSError, ValueError):
                value = 0
            value += change
        else:
            counter[0] += change
            value = counter[0]
        with open(path + ".tmp", "w") as f:
            f.write(str(value))
        os.rename(path + ".tmp", path)


data_waiting = [0]
token_waiting = [0]


def count_data_waiting(change):
    count_file("data_waiting", change, data_waiting)


async def hold_data():
    count_data_waiting(1)
    try:
        for _ in range(1200):
            if os.path.exists(os.path.join(OUT, "data_release")):
                break
            await asyncio.sleep(0.05)
    finally:
        count_data_waiting(-1)


def hold_token():
    count_file("token_waiting", 1, token_waiting)
    try:
        for _ in range(1200):
            if os.path.exists(os.path.join(OUT, "token_release")):
                break
            time.sleep(0.05)
    finally:
        count_file("token_waiting", -1, token_waiting)


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and auth_data.login == b"hub" and auth_data.password == b"s3cret"
    return AuthResult(success=ok, handled=False, auth_data=auth_data)


# HTTPS --------------------------------------------------------------------------------------

codes = {}
refresh_tokens = {"rt-test": True}  # a sign-in made before the test
access_tokens = {}  # token -> expiry time


def issue(refresh):
    life = int(control().get("expires_in", 3600))
    with lock:
        token_counter[0] += 1
        token = "at-%d" % token_counter[0]
    access_tokens[token] = time.time() + life
    return {"access_token": token, "expires_in": life, "refresh_token": refresh, "scope": "send",
            "token_type": "Bearer"}


class Web(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def reply(self, status, body, content_type="application/json", headers=()):
        data = body if isinstance(body, bytes) else body.encode()
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        if text_peers.handle(self, OUT, control()):
            return
        url = urllib.parse.urlsplit(self.path)
        q = dict(urllib.parse.parse_qsl(url.query))
        if url.path != "/auth":
            return self.reply(404, "{}")
        # Every part the hub must send.
        for name in ("response_type", "client_id", "redirect_uri", "scope", "code_challenge", "state"):
            if not q.get(name):
                return self.reply(400, "missing " + name, "text/plain")
        if q["client_id"] != CLIENT_ID or q.get("code_challenge_method") != "S256" or q["response_type"] != "code":
            return self.reply(400, "bad request", "text/plain")
        if control().get("deny"):
            params = {"error": "access_denied", "state": q["state"]}
        else:
            code = "code-" + base64.urlsafe_b64encode(os.urandom(9)).decode()
            codes[code] = (q["code_challenge"], q["redirect_uri"])
            params = {"code": code, "state": q["state"]}
        self.reply(302, "", "text/plain", [("Location", q["redirect_uri"] + "?" + urllib.parse.urlencode(params))])

    def do_POST(self):
        if text_peers.handle(self, OUT, control()):
            return
        url = urllib.parse.urlsplit(self.path)
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if url.path == "/token":
            if control().get("hold_token"):
                hold_token()
            status, answer = self.token(dict(urllib.parse.parse_qsl(body.decode())))
            count_file("token_answered", 1)
            return self.reply(status, answer)
        if url.path == "/gmail/v1/users/me/messages/send":
            return self.send_mail(url, body)
        self.reply(404, "{}")

    def token(self, form):
        # The status and body of the answer.
        if form.get("client_id") != CLIENT_ID or form.get("client_secret") != CLIENT_SECRET:
            return (401, '{"error":"invalid_client"}')
        if form.get("grant_type") == "authorization_code":
            challenge, redirect = codes.pop(form.get("code", ""), (None, None))
            verifier = form.get("code_verifier", "")
            computed = base64.urlsafe_b64encode(hashlib.sha256(verifier.encode()).digest()).decode().rstrip("=")
            if challenge is None or computed != challenge or form.get("redirect_uri") != redirect:
                return (400, '{"error":"invalid_grant","error_description":"PKCE check failed"}')
            refresh = "rt-" + base64.urlsafe_b64encode(os.urandom(9)).decode()
            refresh_tokens[refresh] = True
            return (200, json.dumps(issue(refresh)))
        if form.get("grant_type") == "refresh_token":
            if form.get("refresh_token") not in refresh_tokens:
                return (400, '{"error":"invalid_grant"}')
            answer = issue(form["refresh_token"])
            del answer["refresh_token"]
            return (200, json.dumps(answer))
        return (400, '{"error":"unsupported_grant_type"}')

    def send_mail(self, url, body):
        q = dict(urllib.parse.parse_qsl(url.query))
        fixed = control().get("send_reply")
        if fixed:
            return self.reply(fixed[0], fixed[1])
        auth = self.headers.get("Authorization", "")
        token = auth[len("Bearer "):] if auth.startswith("Bearer ") else ""
        if q.get("key") != API_KEY:
            return self.reply(400, '{"error":{"code":400,"message":"API key not valid"}}')
        expiry = access_tokens.get(token)
        if not expiry or expiry < time.time() or token in control().get("invalid_tokens", []):
            return self.reply(401, '{"error":{"code":401,"message":"Request had invalid authentication credentials."}}')
        if self.headers.get("Content-Type") != "application/json":
            return self.reply(400, '{"error":{"message":"not json"}}')
        raw64 = json.loads(body)["raw"]
        if any(c in raw64 for c in "+/="):
            return self.reply(400, '{"error":{"message":"raw is not base64url"}}')
        raw = base64.urlsafe_b64decode(raw64 + "=" * (-len(raw64) % 4))
        save(raw, {"via": "rest", "token": token, "rcpt_tos": [], "mail_from": ""})
        self.reply(200, json.dumps({"id": "m1", "threadId": "t1", "labelIds": ["SENT"]}))


class QuietServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass


def watch_parent():
    # The test program holds our stdin; when it ends, so do we.
    sys.stdin.buffer.read()
    os._exit(0)


def main():
    threading.Thread(target=watch_parent, daemon=True).start()
    make_certificates()
    ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    ctx.load_cert_chain(os.path.join(OUT, "server.pem"), os.path.join(OUT, "server.key"))

    web = QuietServer(("127.0.0.1", 0), Web)
    web.socket = ctx.wrap_socket(web.socket, server_side=True)
    threading.Thread(target=web.serve_forever, daemon=True).start()

    stall = socket.socket()
    stall.bind(("127.0.0.1", 0))
    stall.listen(64)
    held = []

    def hold():
        while True:
            conn, _ = stall.accept()
            held.append(conn)

    threading.Thread(target=hold, daemon=True).start()

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    factory = lambda: StallingSMTP(Handler(), hostname="localhost", tls_context=ctx, require_starttls=True,
                           authenticator=authenticator, auth_required=True, data_size_limit=0)
    server = loop.run_until_complete(loop.create_server(factory, "127.0.0.1", 0))
    smtp_port = server.sockets[0].getsockname()[1]
    print("READY smtp=%d https=%d stall=%d" % (smtp_port, web.server_address[1], stall.getsockname()[1]), flush=True)
    loop.run_forever()


main()
