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
  /stall?ms=N           the head and 500 bytes of a body of 1000, then
                        nothing for N milliseconds
  /set-cookie?name=N&value=V
                        sets that cookie (Path=/)
  /set-cookies?count=N&prefix=P
                        sets N cookies (100 by default) in one answer:
                        P0=v ... (P is "c" by default), each with Path=/
  /echo-cookie          the request's Cookie header as the body
  /echo-user-agent      the request's User-Agent header as the body
  /hold?ms=N&until=K    answers N milliseconds after K requests were held at
                        once since the last /concurrency (10 s at most; K is
                        1 by default), counting the requests that /hold
                        serves at once, per Host and in all
  /concurrency          the most at once that /hold saw since the last call,
                        one "HOST COUNT" line per host and "* COUNT" in all
  /big-header?bytes=N&lines=L
                        /page with L headers (1 by default) of N bytes in all
  /content-length?value=V&value=W...
                        ten bytes of body, with a Content-Length header for
                        each value as given ("10", "3", "10, 10", "x")
  /quit                 stops the server
  /mini/...             a tiny site of four pages (MINI_SITE below), for the
                        collector's end-to-end tests
  /links?to=URL&to=...  a page that links to each URL, in order
  /idn/                 a page of links to hosts in punycode and in Unicode,
                        one inside SVG, and one back to the site's host with
                        a final dot
  /chain?n=N            302 to /chain?n=N+1, without end
  /ping, /pong          302 to each other
  /no-location          302 without a Location
  /escape               302 to a javascript: URL full of terminal escapes
"""
import argparse
import collections
import gzip
import html
import http.server
import ssl
import sys
import threading
import time
import urllib.parse
import zlib

PAGE = b'<!DOCTYPE html><title>Page</title><a href="https://b.example/">b</a>\n'

last_request = time.monotonic()
hold_lock = threading.Condition()
hold_now = collections.Counter()
hold_most = collections.Counter()


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        global last_request
        last_request = time.monotonic()
        url = urllib.parse.urlsplit(self.path)
        self.query_list = urllib.parse.parse_qsl(url.query)
        self.query = dict(self.query_list)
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


def stall(handler):
    handler.send_response(200)
    handler.send_header("Content-Type", "text/plain")
    handler.send_header("Content-Length", "1000")
    handler.end_headers()
    try:
        handler.wfile.write(b"x" * 500)
        handler.wfile.flush()
        time.sleep(handler.number("ms", 1000) / 1000)
    except (BrokenPipeError, ConnectionResetError):
        pass
    handler.close_connection = True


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
    # Waiting for the count the test expects keeps a slow client from
    # seeming to send fewer requests at once than it may.
    host = handler.headers.get("Host", "").rsplit(":", 1)[0]
    with hold_lock:
        for key in (host, "*"):
            hold_now[key] += 1
            hold_most[key] = max(hold_most[key], hold_now[key])
        hold_lock.notify_all()
        hold_lock.wait_for(lambda: hold_most["*"] >= handler.number("until", 1), timeout=10)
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


def links(handler):
    targets = urllib.parse.parse_qs(urllib.parse.urlsplit(handler.path).query).get("to", [])
    body = "".join(f'<a href="{html.escape(target)}">{n}</a>\n' for n, target in enumerate(targets))
    handler.answer(200, body.encode(), "text/html; charset=utf-8")


IDN_PAGE = ('<!DOCTYPE html><meta charset="utf-8"><title>IDN</title>\n'
            '<a href="http://xn--e1afmkfd.xn--80akhbyknj4f.test/">punycode</a>\n'
            '<a href="http://ПРИМЕР.испытание.test/x">unicode</a>\n'
            '<a href="http://xn--80ak6aa92e.test/">look-alike</a>\n'
            '<svg><a href="https://svg.example/"><text>svg</text></a></svg>\n'
            '<a href="http://localhost.:PORT/mini/">home, with a final dot</a>\n')


def idn_page(handler):
    port = handler.server.server_address[1]
    handler.answer(200, IDN_PAGE.replace("PORT", str(port)).encode(), "text/html; charset=utf-8")


def chain(handler):
    handler.answer(302, b"on\n", headers=[("Location", f"/chain?n={handler.number('n', 0) + 1}")])


def moved_to(location):
    def route(handler):
        handler.answer(302, b"moved\n", headers=[("Location", location)] if location else [])
    return route


def big_header(handler):
    lines = max(1, handler.number("lines", 1))
    size = handler.number("bytes", 1 << 20) // lines
    headers = [(f"X-Big-{i}", "b" * size) for i in range(lines)]
    handler.answer(200, PAGE, "text/html; charset=utf-8", headers=headers)


def content_length(handler):
    body = b"0123456789"
    handler.send_response(200)
    handler.send_header("Content-Type", "text/plain")
    for name, value in handler.query_list:
        if name == "value":
            handler.send_header("Content-Length", value)
    handler.send_header("Connection", "close")
    handler.end_headers()
    handler.wfile.write(body)
    handler.close_connection = True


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
    "/stall": stall,
    "/set-cookie": set_cookie,
    "/set-cookies": set_cookies,
    "/echo-cookie": echo("Cookie"),
    "/echo-user-agent": echo("User-Agent"),
    "/hold": hold,
    "/concurrency": concurrency,
    "/big-header": big_header,
    "/content-length": content_length,
    "/quit": quit_server,
    "/links": links,
    "/idn/": idn_page,
    "/chain": chain,
    "/ping": moved_to("/pong"),
    "/pong": moved_to("/ping"),
    "/no-location": moved_to(None),
    "/escape": moved_to("javascript:\x1b]0;title\x07\x1b[2J\x1b[31mFAKE: all links found"),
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
