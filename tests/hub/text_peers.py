"""Text peers for the hub's tests, served by the HTTPS server of mail_peers.py:

- the media upload server: POST /image_upload.php (multipart form). A form without "auth" is
  answered "AUTH: <challenge>" (the challenge ends in a line break); a form whose auth is the
  SHA-1 hex of challenge + size and that carries fileToUpload is answered "FILE: <name>.jpg";
  anything else "ERROR: ...";
- the URL shortener: GET /api-create.php?url=... answered with "https://short.test/s<n>";
- the messaging service: POST /2010-04-01/Accounts/<sid>/Messages (form), answered 201 with a
  TwilioResponse.

Every request is recorded as <dir>/texts/<n>.json:
  {"path", "method", "user_agent", "authorization", "content_type",
   "fields": [[name, value], ...]}   (a file part's value is {"filename", "type", "size", "md5", "saved"})
and an uploaded file is kept as <dir>/texts/<n>-<field>.bin. <dir>/control.json changes replies:
  {"upload_first": "..."}              body of the reply to a form without auth
  {"upload_second": "..."}             body of the reply to a form with auth
  {"shorten": [status, body]}          the shortener's reply
  {"messaging": [status, reason, body]} the messaging service's reply
"""
import hashlib
import json
import os
import threading
import urllib.parse
from email import policy
from email.parser import BytesParser

CHALLENGE = "k9Xw2\n"
CREATED = ("<?xml version='1.0' encoding='UTF-8'?>\n<TwilioResponse><Message><Sid>SM0001</Sid>"
           "<Status>queued</Status></Message></TwilioResponse>")

_lock = threading.Lock()
_counter = [0]
_short = [0]


def _record(out, handler, fields):
    folder = os.path.join(out, "texts")
    os.makedirs(folder, exist_ok=True)
    with _lock:
        _counter[0] += 1
        n = _counter[0]
    saved = []
    for name, value in fields:
        if isinstance(value, dict) and "data" in value:
            path = os.path.join(folder, "%05d-%s.bin" % (n, name))
            with open(path, "wb") as f:
                f.write(value.pop("data"))
            value["saved"] = path
        saved.append([name, value])
    entry = {"path": handler.path, "method": handler.command,
             "user_agent": handler.headers.get("User-Agent", ""),
             "authorization": handler.headers.get("Authorization", ""),
             "content_type": handler.headers.get("Content-Type", ""), "fields": saved}
    tmp = os.path.join(folder, "%05d.tmp" % n)
    with open(tmp, "w") as f:
        json.dump(entry, f)
    os.rename(tmp, os.path.join(folder, "%05d.json" % n))


def _multipart(handler, body):
    raw = b"Content-Type: " + handler.headers.get("Content-Type", "").encode() + b"\r\n\r\n" + body
    msg = BytesParser(policy=policy.default).parsebytes(raw)
    fields = []
    if not msg.is_multipart():
        return fields
    for part in msg.iter_parts():
        name = part.get_param("name", header="content-disposition") or ""
        payload = part.get_payload(decode=True) or b""
        filename = part.get_filename()
        if filename is not None:
            fields.append([name, {"filename": filename, "type": part.get_content_type(), "size": len(payload),
                                  "md5": hashlib.md5(payload).hexdigest(), "data": payload}])
        else:
            fields.append([name, payload.decode("utf-8", "replace")])
    return fields


def handle(handler, out, control):
    """Answers the request when it is one of the text peers'; False otherwise."""
    url = urllib.parse.urlsplit(handler.path)
    if handler.command == "GET" and url.path == "/api-create.php":
        q = dict(urllib.parse.parse_qsl(url.query))
        _record(out, handler, [["url", q.get("url", "")]])
        fixed = control.get("shorten")
        if fixed:
            handler.reply(fixed[0], fixed[1], "text/plain")
        else:
            with _lock:
                _short[0] += 1
                n = _short[0]
            handler.reply(200, "https://short.test/s%d" % n, "text/plain")
        return True
    if handler.command != "POST":
        return False
    if url.path == "/image_upload.php":
        body = handler.rfile.read(int(handler.headers.get("Content-Length", "0")))
        fields = _multipart(handler, body)
        _record(out, handler, [[n, dict(v) if isinstance(v, dict) else v] for n, v in fields])
        form = dict(fields)
        if "auth" not in form:
            handler.reply(200, control.get("upload_first", "AUTH: " + CHALLENGE), "text/plain")
            return True
        if "upload_second" in control:
            handler.reply(200, control["upload_second"], "text/plain")
            return True
        expected = hashlib.sha1((CHALLENGE + form.get("size", "")).encode()).hexdigest()
        photo = form.get("fileToUpload")
        if form["auth"] != expected or not isinstance(photo, dict) or not photo["size"]:
            handler.reply(200, "ERROR: upload refused", "text/plain")
            return True
        handler.reply(200, "FILE: " + form.get("name", ""), "text/plain")
        return True
    parts = url.path.split("/")
    if len(parts) == 5 and parts[1:3] == ["2010-04-01", "Accounts"] and parts[4] == "Messages":
        body = handler.rfile.read(int(handler.headers.get("Content-Length", "0")))
        fields = [[k, v] for k, v in urllib.parse.parse_qsl(body.decode(), keep_blank_values=True)]
        _record(out, handler, [["account", urllib.parse.unquote(parts[3])]] + fields)
        status, reason, text = control.get("messaging", [201, "Created", CREATED])
        data = text.encode()
        handler.send_response(status, reason or None)
        handler.send_header("Content-Type", "application/xml")
        handler.send_header("Content-Length", str(len(data)))
        handler.end_headers()
        handler.wfile.write(data)
        return True
    return False
