// tessarin-nested-scan ENCODING SITE_LIST EXPECTED_LIST WHITE_LIST BLACK_LIST
//
// A whole run like the batch command's, with the straightforward nested scan
// in place of the fast search: the yardstick that bench/compare measures the
// batch command against. Loads both lists, normalises them, classifies and
// saves both results.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>

#include "expected_search.h"
#include "nested_scan.h"
#include "tessarin/code_page.h"
#include "tessarin/link_list.h"
#include "tessarin/process.h"
#include "tessarin/result_files.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s ENCODING SITE_LIST EXPECTED_LIST WHITE_LIST BLACK_LIST\n",
                 argv[0]);
    return 2;
  }
  try {
    const tessarin::CodePage code_page(argv[1]);
    const tessarin::ResultOption targets[] = {{"--white", argv[4]}, {"--black", argv[5]}};
    tessarin::ResultFiles result_files(targets, std::cout);
    tessarin::LinkList site, expected;
    site.LoadFromFile(argv[2], code_page);
    expected.LoadFromFile(argv[3], code_page);
    tessarin::RunProgress no_progress;
    const tessarin::ResultLists results = tessarin::internal::ProcessLists(
        site, expected, no_progress, tessarin::testing::NestedScanFind);
    tessarin::SaveResultLists(result_files, results, {.code_page = code_page});
    return results.black.Count() == 0 ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
    return 2;
  }
}
