// SniffMetaCharset over the starts of pages.
#include "tessarin/web/charset_sniff.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace tessarin::web {
namespace {

TEST(SniffMetaCharset, FindsTheDeclarationAsThePrescanDoes) {
  struct Case {
    std::string_view bytes;
    std::optional<std::string> label;
  } cases[] = {
      {"<meta charset=windows-1251>", "windows-1251"},
      {"<html><head><META CHARSET=' KOI8-R '>", "koi8-r"},
      {"<meta http-equiv=Content-Type content='text/html; charset=\"cp1251\"'>", "cp1251"},
      {"<meta content=\"text/html;charset=iso-8859-5\" http-equiv=\"content-type\">", "iso-8859-5"},
      {"<meta content='text/html; charset=koi8-r'>", std::nullopt},  // no http-equiv
      {"<meta charset=utf-16le>", "utf-8"},
      {"<meta charset=x-user-defined>", "windows-1252"},
      {"<!-- <meta charset=koi8-r> --><meta charset=windows-1251>", "windows-1251"},
      {"<!--><meta charset=koi8-r>", "koi8-r"},
      {"<div title='<meta charset=koi8-r>'><meta charset=windows-1251>", "windows-1251"},
      {"<meta name=x charset=koi8-r charset=windows-1251>", "koi8-r"},
      {"<metal charset=koi8-r>", std::nullopt},
      {"<meta charset=koi8-r", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SniffMetaCharset(c.bytes), c.label) << c.bytes;
  }
  const std::string late = std::string(1020, ' ') + "<meta charset=koi8-r>";
  EXPECT_EQ(SniffMetaCharset(late), std::nullopt);
}

}  // namespace
}  // namespace tessarin::web
