// Reading a page for its links, as the crawl's reading threads do, on pages
// made like those of bench/collector's manual ("docs"): a navigation of some
// forty links to other pages, three in-page anchors, three external links
// and about 6 KB of text.
//
//   build/bin/tessarin_page_bench
//   bench/page_instructions build/bin/tessarin_page_bench   # instructions a page
//
// BM_ReadPageLinks is the whole of it (decoding the bytes, ExtractLinks,
// ParseUrl of every href against the page, sorting the links into the
// site's and others); BM_ExtractLinks and BM_ResolveLinks are its two big
// parts alone. BM_ParsePageUrls parses the pages' own URLs, absolute, as the
// crawl's thread parses each URL it queues. Each iteration reads the same kSample pages, each checked
// once before timing. Under callgrind (--collect-atstart=no), only the
// timed loops are counted, and at the end the program says on standard
// error how many pages they read: bench/page_instructions divides the one
// by the other.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT (void)0
#endif

#include "page_reading.h"
#include "tessarin/web/html_links.h"
#include "tessarin/web/url.h"

namespace tessarin::bench {
namespace {

using web::internal::ReadLinks;
using web::internal::ReadPageLinks;
using web::internal::Site;

// The manual of bench/collector: its size, fan-out and draws.
constexpr int kPages = 3903;
constexpr int kFanout = 12;
constexpr int kCross = 8;
constexpr int kExternal = 3;
constexpr int kPool = 400;
constexpr int kSample = 64;  // pages read each iteration, spread over the manual

constexpr std::string_view kOrigin = "http://127.0.0.1:8080";
constexpr std::string_view kContentType = "text/html; charset=utf-8";

constexpr std::string_view kWords[] = {
    "the",     "option", "sets",  "a",    "value", "for",     "each",  "file",  "read",
    "by",      "the",    "command", "when", "its", "input",   "names", "a",     "path",
    "in",      "the",    "tree",  "and",  "an",    "entry",   "of",    "the",   "list",
    "is",      "changed", "or",   "kept", "as",    "the",     "default", "of",  "this",
    "manual",  "describes", "in", "the",  "section", "below"};

std::string PagePath(int page) {
  return page == 0 ? "/" : "/manual/" + std::to_string(page) + ".html";
}
int Parent(int page) { return page == 0 ? 0 : (page - 1) / kFanout; }
std::vector<int> Children(int page) {
  std::vector<int> children;
  for (int child = page * kFanout + 1; child < kPages && child <= page * kFanout + kFanout;
       ++child) {
    children.push_back(child);
  }
  return children;
}

std::string External(int j) {
  return std::string(j % 3 ? "https" : "http") + "://" + (j % 4 == 0 ? "www." : "") + "ref" +
         std::to_string(j % 97) + ".example/doc/" + std::to_string(j) + ".html";
}

std::string Anchor(int target, const std::string& text, std::string_view fragment = "") {
  return "<a href=\"" + PagePath(target) + std::string(fragment) + "\">" + text + "</a>";
}

std::string Joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string joined;
  for (const std::string& part : parts) {
    if (!joined.empty()) joined += separator;
    joined += part;
  }
  return joined;
}

// The page `page` of the manual, as the generator writes its pages.
std::string DocsPage(int page) {
  std::mt19937 random(static_cast<unsigned>(page) * 1'000'003u + 1);
  const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const auto word = [&] { return std::string(kWords[below(std::size(kWords))]); };
  const auto title = [&] {
    std::string w = word();
    w[0] = static_cast<char>(w[0] - 'a' + 'A');
    return w;
  };
  const std::string nav = Joined({Anchor(0, "Contents"), Anchor(Parent(page), "Up"),
                                  Anchor(std::max(page - 1, 0), "Previous"),
                                  Anchor(std::min(page + 1, kPages - 1), "Next")},
                                 " | ");
  std::string html = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Section " +
                     std::to_string(page) +
                     "</title><link rel=\"stylesheet\" href=\"/style.css\"></head><body>\n"
                     "<div class=\"nav\">" + nav + "</div>\n<div class=\"sidebar\"><ul>\n";
  for (const int chapter : Children(0)) {
    html += "<li>" + Anchor(chapter, "Chapter " + std::to_string(chapter)) + "</li>\n";
  }
  for (const int sibling : Children(Parent(page))) {
    html += "<li>" + Anchor(sibling, std::to_string(Parent(page)) + "." + std::to_string(sibling)) +
            "</li>\n";
  }
  html += "</ul></div>\n<div class=\"body\"><h1>Section " + std::to_string(page) +
          "</h1>\n<ul class=\"toc\">";
  for (int s = 1; s <= 3; ++s) {
    html += "<li><a href=\"#s" + std::to_string(s) + "\">" + std::to_string(s) + ". " + title() +
            "</a></li>";
  }
  html += "</ul>\n";
  for (const int child : Children(page)) {
    html += "<p class=\"child\">" + Anchor(child, "Section " + std::to_string(child)) + "</p>\n";
  }
  for (int s = 1; s <= 3; ++s) {
    html += "<h2 id=\"s" + std::to_string(s) + "\">" + std::to_string(s) + ". " + title() +
            "</h2>\n";
    for (int paragraph = 0; paragraph < 2; ++paragraph) {
      std::string words = title();
      for (int count = 90 + below(70); count > 1; --count) (words += ' ') += word();
      (html += "<p>") += words;
      html += ".</p>\n";
    }
    html += "<pre>command --option-" + std::to_string(s) + " " + std::to_string(page) +
            " file-" + std::to_string(s) + ".txt</pre>\n";
  }
  std::vector<std::string> cross;
  for (int k = 0; k < kCross; ++k) {
    const int other = below(kPages);
    cross.push_back(Anchor(other, "section " + std::to_string(other), other % 3 == 0 ? "#s1" : ""));
  }
  std::vector<std::string> external;
  for (int k = 0; k < kExternal; ++k) {
    const int j = below(kPool);
    external.push_back("<a href=\"" + External(j) + "\">[" + std::to_string(j) + "]</a>");
  }
  html += "<p>See also: " + Joined(cross, ", ") + ".</p>\n<p>References: " +
          Joined(external, ", ") + ".</p></div>\n<div class=\"nav\">" + nav +
          "</div>\n</body></html>\n";
  return html;
}

std::u16string Wide(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

struct Page {
  std::u16string href;  // its URL, absolute
  std::string body;
  std::u16string text;  // the body in UTF-16 (the pages are ASCII)
  web::Url url;
  std::vector<std::u16string> hrefs;
};

struct Manual {
  Manual() : site({*web::ParseHttpUrl(Wide(std::string(kOrigin) + "/"))}, false) {
    for (int k = 0; k < kSample; ++k) {
      const int number = k * (kPages / kSample);
      Page page;
      page.body = DocsPage(number);
      page.text = Wide(page.body);
      page.href = Wide(std::string(kOrigin) + PagePath(number));
      page.url = *web::ParseHttpUrl(page.href);
      for (const web::PageLink& link : web::ExtractLinks(page.text).links) {
        page.hrefs.push_back(link.href);
      }
      bytes += static_cast<std::int64_t>(page.body.size());
      pages.push_back(std::move(page));
    }
  }
  Site site;
  std::vector<Page> pages;
  std::int64_t bytes = 0;
};

const Manual& TheManual() {
  static const Manual manual;
  return manual;
}

// The pages each benchmark read in its timed loops.
std::map<std::string, std::int64_t>& PagesRead() {
  static std::map<std::string, std::int64_t> read;
  return read;
}

void Fail(benchmark::State& state, const std::string& why) {
  state.SkipWithError(why.c_str());
}

// Times `read` of every page of the sample, the instructions counted
// under callgrind, as benchmark `name`.
template <class Read>
void TimePages(benchmark::State& state, const char* name, const Read& read) {
  const Manual& manual = TheManual();
  CALLGRIND_TOGGLE_COLLECT;
  for (auto _ : state) {
    for (const Page& page : manual.pages) read(page);
  }
  CALLGRIND_TOGGLE_COLLECT;
  state.SetItemsProcessed(state.iterations() * kSample);
  state.SetBytesProcessed(state.iterations() * manual.bytes);
  PagesRead()[name] += state.iterations() * kSample;
}

void BM_ReadPageLinks(benchmark::State& state) {
  const Manual& manual = TheManual();
  // Every page links to other pages of the site and to three others.
  for (const Page& page : manual.pages) {
    const std::optional<ReadLinks> read = ReadPageLinks(page.body, kContentType, page.url, manual.site);
    if (!read || read->pages.size() < 30 || read->external.size() != kExternal) {
      return Fail(state, "a page read wrong: " + page.url.Href());
    }
  }
  TimePages(state, "BM_ReadPageLinks", [&](const Page& page) {
    benchmark::DoNotOptimize(ReadPageLinks(page.body, kContentType, page.url, manual.site));
  });
}
BENCHMARK(BM_ReadPageLinks);

void BM_ExtractLinks(benchmark::State& state) {
  const Manual& manual = TheManual();
  for (const Page& page : manual.pages) {
    if (web::ExtractLinks(page.text).links.size() != page.hrefs.size() || page.hrefs.size() < 40) {
      return Fail(state, "a page's links wrong: " + page.url.Href());
    }
  }
  TimePages(state, "BM_ExtractLinks",
            [](const Page& page) { benchmark::DoNotOptimize(web::ExtractLinks(page.text)); });
}
BENCHMARK(BM_ExtractLinks);

// ParseUrl of every href of a page against the page.
void BM_ResolveLinks(benchmark::State& state) {
  const Manual& manual = TheManual();
  for (const Page& page : manual.pages) {
    for (const std::u16string& href : page.hrefs) {
      const std::optional<web::Url> url = web::ParseUrl(href, &page.url);
      if (!url || !web::IsCrawlable(*url)) return Fail(state, "an href unresolved on " + page.url.Href());
    }
  }
  TimePages(state, "BM_ResolveLinks", [](const Page& page) {
    for (const std::u16string& href : page.hrefs) benchmark::DoNotOptimize(web::ParseUrl(href, &page.url));
  });
}
BENCHMARK(BM_ResolveLinks);

void BM_ParsePageUrls(benchmark::State& state) {
  const Manual& manual = TheManual();
  for (const Page& page : manual.pages) {
    if (web::ParseUrl(page.href) != page.url) return Fail(state, "a page's URL parsed wrong");
  }
  TimePages(state, "BM_ParsePageUrls",
            [](const Page& page) { benchmark::DoNotOptimize(web::ParseUrl(page.href)); });
}
BENCHMARK(BM_ParsePageUrls);

}  // namespace
}  // namespace tessarin::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [name, pages] : tessarin::bench::PagesRead()) {
    std::fprintf(stderr, "%s read %lld pages\n", name.c_str(), static_cast<long long>(pages));
  }
  return 0;
}
