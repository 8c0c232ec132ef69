#!/usr/bin/env python3
"""A web server for the tests of fetching and crawling, on 127.0.0.1 only.

    test_server.py [--tls CERT KEY] [--idle SECONDS]

Listens on an ephemeral port, prints that port on a line of its own, and
serves until GET /quit, or until no request has come for --idle seconds
(60 by default: a test that died does not leave it behind). Python's
standard library only. The answers, by path:

  /page                 a small HTML page
  /redirect?status=S&to=URL
                        status S (301 by default) with Location URL, as given
  /status?code=N        status N with a short body
  /gzip, /deflate       /page's body with that Content-Encoding
  /bomb?mb=N            N MB of zeros (1024 by default), gzipped as it streams
  /big?bytes=N          N bytes of "a"
  /slow?ms=N            /page after N milliseconds
  /set-cookie?name=N&value=V
                        sets that cookie (Path=/)
  /set-cookies?count=N&prefix=P
                        sets N cookies (100 by default) in one answer:
                        P0=v ... (P is "c" by default), each with Path=/
  /echo-cookie          the request's Cookie header as the body
  /echo-user-agent      the request's User-Agent header as the body
  /hold?ms=N            answers after N milliseconds, counting the requests
                        that /hold serves at once, per Host and in all
  /concurrency          the most at once that /hold saw since the last call,
                        one "HOST COUNT" line per host and "* COUNT" in all
  /quit                 stops the server
  /mini/...             a tiny site of four pages (MINI_SITE below), for the
                        collector's end-to-end tests
"""
import argparse
import collections
import gzip
import http.server
import ssl
import sys
import threading
import time
import urllib.parse
import zlib

PAGE = b'<!DOCTYPE html><title>Page</title><a href="https://b.example/">b</a>\n'

last_request = time.monotonic()
hold_lock = threading.Lock()
hold_now = collections.Counter()
hold_most = collections.Counter()


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        global last_request
        last_request = time.monotonic()
        url = urllib.parse.urlsplit(self.path)
        self.query = dict(urllib.parse.parse_qsl(url.query))
        route = mini_page if url.path.startswith("/mini/") else ROUTES.get(url.path)
        if route is None:
            self.answer(404, b"not here\n")
        else:
            route(self)

    def number(self, name, default):
        return int(self.query.get(name, default))

    def answer(self, status, body, content_type="text/plain; charset=utf-8", headers=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def page(handler):
    handler.answer(200, PAGE, "text/html; charset=utf-8")


def redirect(handler):
    status = handler.number("status", 301)
    handler.answer(status, b"moved\n", headers=[("Location", handler.query.get("to", "/page"))])


def status(handler):
    handler.answer(handler.number("code", 404), b"status\n")


def encoded(name, encode):
    def route(handler):
        handler.answer(200, encode(PAGE), "text/html; charset=utf-8",
                       headers=[("Content-Encoding", name)])
    return route


def bomb(handler):
    # No Content-Length: the body ends when the connection closes.
    handler.send_response(200)
    handler.send_header("Content-Type", "text/plain")
    handler.send_header("Content-Encoding", "gzip")
    handler.end_headers()
    compressor = zlib.compressobj(9, zlib.DEFLATED, 31)
    zeros = bytes(1 << 20)
    try:
        for _ in range(handler.number("mb", 1024)):
            handler.wfile.write(compressor.compress(zeros))
        handler.wfile.write(compressor.flush())
    except (BrokenPipeError, ConnectionResetError):
        pass  # the client stopped reading, as it should


def big(handler):
    handler.answer(200, b"a" * handler.number("bytes", 1 << 20))


def slow(handler):
    time.sleep(handler.number("ms", 1000) / 1000)
    try:
        page(handler)
    except (BrokenPipeError, ConnectionResetError):
        pass  # the client gave up waiting


def set_cookie(handler):
    cookie = f"{handler.query.get('name', 'visit')}={handler.query.get('value', '1')}; Path=/"
    handler.answer(200, b"set\n", headers=[("Set-Cookie", cookie)])


def set_cookies(handler):
    prefix = handler.query.get("prefix", "c")
    cookies = [("Set-Cookie", f"{prefix}{i}=v; Path=/") for i in range(handler.number("count", 100))]
    handler.answer(200, b"set\n", headers=cookies)


def echo(header):
    def route(handler):
        handler.answer(200, handler.headers.get(header, "").encode())
    return route


def hold(handler):
    host = handler.headers.get("Host", "").rsplit(":", 1)[0]
    with hold_lock:
        for key in (host, "*"):
            hold_now[key] += 1
            hold_most[key] = max(hold_most[key], hold_now[key])
    time.sleep(handler.number("ms", 200) / 1000)
    with hold_lock:
        for key in (host, "*"):
            hold_now[key] -= 1
    handler.answer(200, b"held\n")


def concurrency(handler):
    with hold_lock:
        lines = "".join(f"{host} {count}\n" for host, count in sorted(hold_most.items()))
        hold_most.clear()
    handler.answer(200, lines.encode())


def quit_server(handler):
    handler.answer(200, b"bye\n")
    threading.Thread(target=handler.server.shutdown).start()


ROUTES = {
    "/page": page,
    "/redirect": redirect,
    "/status": status,
    "/gzip": encoded("gzip", gzip.compress),
    "/deflate": encoded("deflate", zlib.compress),
    "/bomb": bomb,
    "/big": big,
    "/slow": slow,
    "/set-cookie": set_cookie,
    "/set-cookies": set_cookies,
    "/echo-cookie": echo("Cookie"),
    "/echo-user-agent": echo("User-Agent"),
    "/hold": hold,
    "/concurrency": concurrency,
    "/quit": quit_server,
}


# The tiny site: its pages link each other (absolute, relative, "../") and
# reserved hosts; the collector's tests know the links it must collect from
# it, in their order.
MINI_SITE = {
    "/mini/": b'<!DOCTYPE html><title>Mini</title>\n'
              b'<a href="a.html">A</a>\n'
              b'<a href="https://one.example/x">One</a>\n'
              b'<a href="/mini/b.html">B</a>\n'
              b'<a rel="NOFOLLOW noopener" href="https://two.example/">Two\n  link</a>\n',
    "/mini/a.html": b'<!DOCTYPE html><title>A</title>\n'
                    b'<a href="https://one.example/x">One again</a>\n'
                    b'<a href="//three.example/p?q=1&amp;r=2">Three</a>\n'
                    b'<a href="c.html">C</a>\n',
    "/mini/b.html": b'<!DOCTYPE html><title>B</title>\n'
                    b'<a href="../mini/">Home</a>\n'
                    b'<a href="mailto:someone@four.example">Mail</a>\n'
                    b'<a href="https://www.example/"><img alt="Www" src="w.png"></a>\n',
    "/mini/c.html": b'<!DOCTYPE html><title>C</title>\n'
                    b'<a href="https://two.example/">Two</a>\n',
}


def mini_page(handler):
    body = MINI_SITE.get(urllib.parse.urlsplit(handler.path).path)
    if body is None:
        handler.answer(404, b"not here\n")
    else:
        handler.answer(200, body, "text/html; charset=utf-8")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # clients that give up (time-outs, refused certificates) are expected


def stop_when_idle(server, seconds):
    while time.monotonic() - last_request < seconds:
        time.sleep(0.5)
    server.shutdown()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    parser.add_argument("--idle", type=float, default=60)
    arguments = parser.parse_args()
    server = Server(("127.0.0.1", 0), Handler)
    if arguments.tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(*arguments.tls)
        # The handshake happens in the request's thread, not in accept().
        server.socket = context.wrap_socket(server.socket, server_side=True,
                                            do_handshake_on_connect=False)
    print(server.server_address[1], flush=True)
    threading.Thread(target=stop_when_idle, args=(server, arguments.idle), daemon=True).start()
    server.serve_forever()
    server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
