#!/usr/bin/env python3
"""A generated web site for the crawl tests, on 127.0.0.1 only.

    test_site.py [--pages N] [--seed S] [--idle SECONDS]

Serves, with test_server.py's server, on an ephemeral port printed on a line
of its own, until GET /quit or --idle seconds without a request. The site
is made from the seed alone (the same seed, the same site) and holds:

  /                     the home page: its external links, then the rest
  /p/0 ... /p/N-1       generated pages (3000 by default), a tree with
                        random cross links, each with a few external links
                        drawn from a shared pool, written in many equivalent
                        ways (case, default ports, fragments, entities,
                        scheme-relative, upper-case tags, white space)
  /cases/...            one page or answer for each hard case: relative
                        links, <base href>, rel variants, meta robots,
                        what is no link, redirects, errors, a slow page,
                        a huge page, a gzip bomb, other types, encodings
  /cal/YYYY-MM          a calendar whose next month never ends (a trap)
  /robots.txt           Allow, Disallow, wildcards and $, a group for
                        Tessarin and one for everyone else, a Sitemap line
  /sitemap.xml, /sitemap-index.xml, /sitemaps/*.xml, /sitemaps/*.xml.gz
                        the only way to the pages /orphan/N; two files
                        gzipped without a Content-Encoding, one a bomb
  /private/...          pages robots.txt disallows, with external links
  /__expected?crawl=C   the expected external links, one a line, as a
                        crawl resolves them: C=main (a crawl from / that
                        obeys robots.txt; a set), C=home (the home page's
                        own, in order: a crawl finds them first),
                        C=private (a crawl from /private/ that ignores
                        robots.txt; a set)

Links to other hosts lead to reserved names (.example, .испытание) and are
never fetched. Hosts named no-*.example are in places a crawl must not
collect from; they never appear in an expected list.
"""
import argparse
import gzip
import random
import sys
import threading
import time
import urllib.parse
import zlib

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import test_server  # noqa: E402

HTML = "text/html; charset=utf-8"
SLOW_SECONDS = 60
HUGE_BYTES = 11 << 20
BOMB_BYTES = 100 << 20


def html(body, title="Page"):
    return (f"<!DOCTYPE html><html><head><title>{title}</title></head><body>\n"
            f"{body}\n</body></html>\n")


def a(href, text="link", extra=""):
    return f'<a href="{href}"{extra}>{text}</a>\n'


class Answer:
    """One answer of the site: status, Content-Type, body (bytes, or text
    where ORIGIN and HOST stand for the server's), headers."""

    def __init__(self, body=b"", content_type=HTML, status=200, headers=(), packed=None):
        self.body = body
        self.content_type = content_type
        self.status = status
        self.headers = list(headers)
        self.packed = packed  # makes the bytes sent of the body's, if given

    def render(self, origin, host):
        body = self.body() if callable(self.body) else self.body
        if isinstance(body, str):
            body = body.replace("ORIGIN", origin).replace("HOST", host).encode()
        if self.packed:
            body = self.packed(body)
        headers = [(name, value.replace("ORIGIN", origin).replace("HOST", host))
                   for name, value in self.headers]
        return self.status, self.content_type, body, headers


def redirect(status, location):
    return Answer(b"moved\n", "text/plain", status, [("Location", location)])


class Site:
    def __init__(self, pages, seed):
        self.random = random.Random(seed)
        self.answers = {}
        self.expected = {"main": set(), "home": [], "private": set()}
        self.make_home()
        self.make_generated(pages)
        self.make_cases()
        self.make_robots_and_sitemaps()

    def page(self, path, body, expect=(), **answer):
        self.answers[path] = Answer(body, **answer)
        self.expected["main"].update(expect)

    # The home page and the generated pages.

    def make_home(self):
        own = [f"http://{host}.example/" for host in ("ext-home-0", "ext-home-1", "ext-home-2")]
        own.append("https://ext-home-secure.example/a?b=c")
        self.expected["home"] = own
        body = "".join(a(link, f"home {k}") for k, link in enumerate(own))
        body += a("/p/0", "pages") + a("cases/", "cases") + a("/cal/2000-01", "calendar")
        body += a("/private/", "private") + a("/private/open.html", "open")
        body += a("/tool.cgi", "tool") + a("/tool.cgi?x=1", "tool with a query")
        self.page("/", html(body, "Home"), own)

    def external_pool(self, size):
        pool = []
        for k in range(size):
            scheme = "https" if k % 5 == 0 else "http"
            path = f"/item-{k}" if k % 3 else f"/item-{k}?a={k}&b=2"
            pool.append(f"{scheme}://ext-{k % (size // 4 + 1)}.example{path}")
        return pool

    def written(self, link):
        """`link` (as a crawl resolves it) written one of the ways that
        resolve to it, as an <a> element."""
        scheme, rest = link.split("://", 1)
        host, path = rest.split("/", 1)
        path = "/" + path
        port = ":80" if scheme == "http" else ":443"
        ways = [
            a(link),
            a(f"{scheme.upper()}://{host.upper()}{path}"),
            a(f"{scheme}://{host}{port}{path}"),
            a(f"{link}#part-2"),
            a(link.replace("&", "&amp;")),
            a(link.replace("&", "&#38;").replace("/item", "&#x2F;item")),
            a(f"  {link}\t"),
            f'<A HREF="{link}" REL="NOFOLLOW">upper</A>\n',
            f"<a href={link.replace('&', '&amp;')} rel=ugc>bare</a>\n",
        ]
        if scheme == "http":
            ways.append(a(f"//{host}{path}"))
        return self.random.choice(ways)

    def internal(self, target):
        """A link from a page in /p/ to /p/`target`, one of the ways."""
        ways = [
            a(f"ORIGIN/p/{target}"),
            a(f"{target}"),
            a(f"../p/{target}"),
            a(f"//HOST/p/{target}"),
            a(f"/p/{target}#section"),
            f'<A HREF="/p/{target}">upper</A>\n',
            a(f"&#47;p&#47;{target}"),
            a(f"./{target}", extra=' rel="nofollow"'),
        ]
        return self.random.choice(ways)

    def make_generated(self, pages):
        pool = self.external_pool(max(pages * 3 // 5, 4))
        for n in range(pages):
            body = []
            targets = [c for c in (2 * n + 1, 2 * n + 2) if c < pages]
            targets += [self.random.randrange(pages) for _ in range(2)]
            for target in targets:
                body.append(self.internal(target))
            links = [self.random.choice(pool) for _ in range(self.random.randrange(4))]
            for link in links:
                body.append(self.written(link))
            self.random.shuffle(body)
            self.page(f"/p/{n}", html("".join(body), f"Page {n}"), links)

    # The hard cases.

    def make_cases(self):
        names = []

        def case(path, body, expect=(), link=True, **answer):
            self.page(path, body, expect, **answer)
            if link:
                names.append(path)

        case("/cases/dir/sub/page.html", relative_links_page(), [
            "http://ext-schemeless.example/x", "http://ext-entity.example/?a=1&b=2&c=3&d=4",
            "http://ext-port.example/d", "https://ext-port.example/s",
            "http://ext-port.example:8080/x", "http://ext-case.example/MixedPath",
            "http://пример.испытание/", "http://ext-newline.example/",
            "http://ext-page.example/"])
        case("/cases/dir/sub/page.html?q=1", html(a("http://ext-query.example/")),
             ["http://ext-query.example/"], False)
        case("/cases/dir/up.html", html(a("http://ext-up.example/")),
             ["http://ext-up.example/"], False)
        case("/cases/dir/up2.html", html(a("http://ext-backslash.example/")),
             ["http://ext-backslash.example/"], False)
        case("/cases/protocol-relative.html", html(a("http://ext-protorel.example/")),
             ["http://ext-protorel.example/"], False)
        case("/cases/base.html", html(a("target.html")).replace(
            "<head>", '<head><base href="/cases/based/">'), [], True)
        case("/cases/based/target.html", html(a("http://ext-base.example/")),
             ["http://ext-base.example/"], False)
        case("/cases/rel.html", html(
            a("http://ext-rel-upper.example/", "upper", ' rel="NOFOLLOW"')
            + a("http://ext-rel-two.example/", "two", ' rel="nofollow noopener"')
            + a("http://ext-rel-sponsored.example/", "sponsored", ' rel="sponsored"')
            + a("http://ext-rel-ugc.example/", "ugc", ' rel=" UGC  "')
            + a("http://ext-rel-none.example/", "none")
            + a("/cases/followed.html", "followed", ' rel="nofollow"')), [
                "http://ext-rel-upper.example/", "http://ext-rel-two.example/",
                "http://ext-rel-sponsored.example/", "http://ext-rel-ugc.example/",
                "http://ext-rel-none.example/"])
        case("/cases/followed.html", html(a("http://ext-followed.example/")),
             ["http://ext-followed.example/"], False)
        case("/cases/meta-nofollow.html", html(
            a("http://ext-meta.example/", "meta") + a("/cases/unfollowed.html")).replace(
            "<head>", '<head><META NAME="ROBOTS" CONTENT="noindex, NOFOLLOW">'),
            ["http://ext-meta.example/"])
        case("/cases/unfollowed.html", html(a("http://no-unfollowed.example/")), [], False)
        case("/cases/not-links.html", html(
            '<script>document.write(\'<a href="http://no-script.example/">s</a>\');</script>\n'
            '<!-- <a href="http://no-comment.example/">c</a> -->\n'
            '<template><a href="http://no-template.example/">t</a></template>\n'
            '<textarea><a href="http://no-textarea.example/">x</a></textarea>\n'
            '<link rel="alternate" href="http://no-link-element.example/">\n'
            + a("mailto:someone@no-mail.example") + a("javascript:void(0)")
            + a("tel:+10000000000") + a("ftp://no-ftp.example/file")
            + '<map name="m"><area href="http://ext-area.example/" alt="Область"></map>\n'
            + '<a href="http://ext-image.example/"><img src="i.png" alt="Картинка"></a>\n'),
            ["http://ext-area.example/", "http://ext-image.example/"])
        for status, location in ((301, "/cases/t301.html"), (302, "t302.html"),
                                 (307, "ORIGIN/cases/t307.html"),
                                 (308, "//HOST/cases/t308.html")):
            self.answers[f"/cases/r{status}"] = redirect(status, location)
            names.append(f"/cases/r{status}")
            host = f"ext-t{status}"
            link = f"http://{host}.example/"
            case(f"/cases/t{status}.html", html(a(link)), [link], False)
        self.answers["/cases/loop-a"] = redirect(301, "/cases/loop-b")
        self.answers["/cases/loop-b"] = redirect(302, "/cases/loop-a")
        self.answers["/cases/offsite"] = redirect(301, "http://no-redirect-target.example/")
        self.answers["/cases/ftp"] = redirect(302, "ftp://no-ftp-target.example/file")
        for k in range(15):
            self.answers[f"/cases/chain/{k}"] = redirect(302, f"/cases/chain/{k + 1}")
        self.answers["/cases/chain/15"] = Answer(html(a("http://no-chain-end.example/")))
        names += ["/cases/loop-a", "/cases/offsite", "/cases/ftp", "/cases/chain/0"]
        case("/cases/missing", html(a("http://no-404.example/")), status=404)
        case("/cases/broken", html(a("http://no-500.example/")), status=500)
        case("/cases/slow", html(a("http://no-slow.example/")))
        case("/cases/huge", huge_page, ["http://ext-huge-early.example/"])
        case("/cases/bomb", bomb, ["http://ext-bomb-early.example/"],
             headers=[("Content-Encoding", "gzip")])
        case("/cases/doc.pdf", b'%PDF-1.4 <a href="http://no-pdf.example/">p</a>',
             content_type="application/pdf")
        case("/cases/notes.txt", '<a href="http://no-text.example/">t</a> http://no-text2.example/',
             content_type="text/plain")
        case("/cases/page.xhtml", '<?xml version="1.0"?><html>'
             '<body><a href="http://ext-xhtml.example/">x</a></body></html>',
             ["http://ext-xhtml.example/"], content_type="application/xhtml+xml")
        case("/cases/cp1251.html",
             html(a("http://ext-cp1251.example/", "Привет,  мир")).encode("cp1251"),
             ["http://ext-cp1251.example/"], content_type="text/html; charset=windows-1251")
        case("/cases/cp1251-meta.html",
             html(a("http://ext-cp1251-meta.example/", "Сайт в кодировке")).replace(
                 "<head>", '<head><meta charset="windows-1251">').encode("cp1251"),
             ["http://ext-cp1251-meta.example/"], content_type="text/html")
        case("/cases/utf16.html",
             b"\xff\xfe"
             + html(a("http://ext-utf16.example/", "Юникод шестнадцать")).encode("utf-16-le"),
             ["http://ext-utf16.example/"], content_type="text/html")
        case("/cases/utf16be.html",
             html(a("http://ext-utf16be.example/", "Большой конец")).encode("utf-16-be"),
             ["http://ext-utf16be.example/"], content_type="text/html; charset=utf-16be")
        self.page("/cases/", html("".join(a(name) for name in names), "Cases"))

    def make_robots_and_sitemaps(self):
        self.page("/robots.txt", "User-agent: *\nDisallow: /\n\n"
                  "User-agent: SomeOtherBot\nUser-agent: tessarin\n"
                  "Disallow: /private/\nAllow: /private/open.html$\n"
                  "Disallow: /*.cgi$\nDisallow: /cases/*secret\n\n"
                  "Sitemap: ORIGIN/sitemap-index.xml\n", content_type="text/plain")
        urlset = ('<?xml version="1.0" encoding="UTF-8"?>\n'
                  '<urlset xmlns="http://sitemaps.example/schemas/sitemap/0.9">{}</urlset>\n')
        index = ('<?xml version="1.0" encoding="UTF-8"?>\n'
                 '<sitemapindex xmlns="http://sitemaps.example/schemas/sitemap/0.9">'
                 '{}</sitemapindex>\n')
        def locs(tag, paths):
            return "".join(f"<{tag}><loc>ORIGIN{path}</loc></{tag}>" for path in paths)
        xml = "application/xml"
        self.page("/sitemap.xml", urlset.format(locs("url", ["/", "/orphan/0"])), content_type=xml)
        self.page("/sitemap-index.xml", index.format(
            locs("sitemap", ["/sitemaps/a.xml", "/sitemaps/b.xml", "/sitemaps/c.xml.gz",
                             "/sitemaps/bomb.xml.gz"])), content_type=xml)
        self.page("/sitemaps/a.xml", urlset.format(locs("url", ["/orphan/1", "/orphan/2"])),
                  content_type=xml)
        self.page("/sitemaps/b.xml", urlset.format(
            locs("url", ["/orphan/3", "/private/secret.html", "/cases/a-secret.html"])),
                  content_type=xml)
        # Gzipped files, sent as they are (no Content-Encoding): one whole,
        # one that inflates to far more than a crawl reads of it, its last
        # page beyond that.
        gz = "application/x-gzip"
        self.page("/sitemaps/c.xml.gz", urlset.format(locs("url", ["/orphan/4"])),
                  content_type=gz, packed=gzip.compress)
        self.page("/sitemaps/bomb.xml.gz", urlset.format(
            locs("url", ["/orphan/5"]) + "BOMB" + locs("url", ["/orphan/late"])),
                  content_type=gz, packed=sitemap_bomb)
        self.page("/orphan/late", html(a("http://no-sitemap-bomb-late.example/")))
        for k in range(6):
            host = f"ext-orphan-{k}"
            link = f"http://{host}.example/"
            self.page(f"/orphan/{k}", html(a(link)), [link])
        self.page("/cases/a-secret.html", html(a("http://no-wildcard-secret.example/")))
        # /tool.cgi is disallowed by "/*.cgi$", /tool.cgi?x=1 is not.
        self.page("/tool.cgi", html(a("http://no-cgi.example/")))
        self.page("/tool.cgi?x=1", html(a("http://ext-cgi-query.example/")),
                  ["http://ext-cgi-query.example/"])
        private = {
            "/private/": a("secret.html") + a("open.html") + a("http://ext-private-index.example/"),
            "/private/secret.html": a("http://ext-private-secret.example/"),
            "/private/open.html": a("open.html?more") + a("http://ext-private-open.example/"),
            "/private/open.html?more": a("http://ext-private-more.example/"),
        }
        for path, body in private.items():
            self.answers[path] = Answer(html(body))
            self.expected["private"].update(
                link for link in (f"http://{host}.example/" for host in
                                  ("ext-private-" + name for name in ("index", "secret", "open",
                                                                      "more"))) if link in body)
        self.expected["main"].add("http://ext-private-open.example/")

    def answer(self, path, query):
        found = self.answers.get(path + "?" + query if query else path)
        if found is None and path.startswith("/cal/"):
            return calendar(path)
        return found


def relative_links_page():
    return html(
        a("../up.html") + a("?q=1") + a("//HOST/cases/protocol-relative.html")
        + a("//ext-schemeless.example/x") + a("..\\up2.html") + a("#top") + a("page.html#again")
        + a("http://ext-entity.example/?a=1&amp;b=2&#38;c=3&#x26;d=4")
        + a("http://ext-port.example:80/d") + a("https://ext-port.example:443/s")
        + a("http://ext-port.example:8080/x") + a("HTTP://Ext-Case.EXAMPLE/MixedPath")
        + a("http://пример.испытание/") + a("http://ext-newline.example\n/")
        + a("http://ext-page.example/", "Page text"))


def calendar(path):
    year, month = map(int, path[len("/cal/"):].split("-"))
    later = f"{year + month // 12:04d}-{month % 12 + 1:02d}"
    return Answer(html(a(f"/cal/{later}", "next month") + a("/", "home")))


_cache = {}
_cache_lock = threading.Lock()


def cached(name, make):
    with _cache_lock:
        if name not in _cache:
            _cache[name] = make()
        return _cache[name]


def huge_page():
    # An external link first, one after the cut.
    return cached("huge", lambda: (
        b'<!DOCTYPE html><a href="http://ext-huge-early.example/">early</a><p>'
        + b"x" * HUGE_BYTES + b'<a href="http://no-huge-late.example/">late</a>'))


def bomb():
    def make():
        compressor = zlib.compressobj(9, zlib.DEFLATED, 31)
        parts = [compressor.compress(
            b'<!DOCTYPE html><a href="http://ext-bomb-early.example/">early</a>')]
        spaces = b" " * (1 << 20)
        parts += [compressor.compress(spaces) for _ in range(BOMB_BYTES >> 20)]
        parts.append(compressor.compress(b'<a href="http://no-bomb-late.example/">late</a>'))
        parts.append(compressor.flush())
        return b"".join(parts)
    return cached("bomb", make)


def sitemap_bomb(xml):
    """`xml` gzipped, with BOMB_BYTES of blanks in place of "BOMB": three
    gzip members in a row, the middle one made once."""
    def blanks():
        compressor = zlib.compressobj(9, zlib.DEFLATED, 31)
        spaces = b" " * (1 << 20)
        parts = [compressor.compress(spaces) for _ in range(BOMB_BYTES >> 20)]
        return b"".join(parts) + compressor.flush()
    before, after = xml.split(b"BOMB")
    return gzip.compress(before) + cached("sitemap-bomb", blanks) + gzip.compress(after)


class Handler(test_server.Handler):
    def do_GET(self):
        test_server.last_request = time.monotonic()
        url = urllib.parse.urlsplit(self.path)
        if url.path == "/quit":
            return test_server.quit_server(self)
        if url.path == "/__expected":
            crawl = dict(urllib.parse.parse_qsl(url.query)).get("crawl", "main")
            links = self.server.site.expected[crawl]
            if isinstance(links, set):
                links = sorted(links)
            return self.answer(200, "".join(link + "\n" for link in links).encode())
        if url.path == "/cases/slow":
            time.sleep(SLOW_SECONDS)
        found = self.server.site.answer(url.path, url.query)
        if found is None:
            return self.answer(404, b"not here\n")
        host = self.headers.get("Host", "127.0.0.1")
        status, content_type, body, headers = found.render("http://" + host, host)
        try:
            self.answer(status, body, content_type, headers)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the client stopped reading: a time-out or a body cut


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pages", type=int, default=3000)
    parser.add_argument("--seed", type=int, default=20)
    parser.add_argument("--idle", type=float, default=60)
    arguments = parser.parse_args()
    server = test_server.Server(("127.0.0.1", 0), Handler)
    server.site = Site(arguments.pages, arguments.seed)
    print(server.server_address[1], flush=True)
    threading.Thread(target=test_server.stop_when_idle, args=(server, arguments.idle),
                     daemon=True).start()
    server.serve_forever()
    server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
