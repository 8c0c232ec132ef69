/*
 * Builds both texts in memory, ending every line with CR LF, and makes a LinkList of each.
 */
#include "hostile_lists.h"

#include <string>

namespace tessarin::bench {

HostileLists MakeHostileLists(HostileShape shape, std::int64_t entries, std::int64_t lines) {
  std::u16string expected, entry = shape == HostileShape::kBounded ? u"a" : u".a";
  for (std::int64_t i = 0; i < entries; ++i, entry += u".a") expected += entry + u"\r\n";
  // Growing by two from one character keeps the length odd, up to kMaxLineRead - 1.
  std::u16string line = u"a";
  while (line.size() + 2 <= LinkList::kMaxLineRead - 1) line += u".a";
  std::u16string site;
  for (std::int64_t i = 0; i < lines; ++i) site += line + u"\r\n";
  return {LinkList(site), LinkList(expected)};
}

}  // namespace tessarin::bench
