// The list files' stages: reading, decoding, loading, encoding, saving.
#include "stages.h"

#include <string>
#include <string_view>

#include "list_pair.h"
#include "tessarin/link_list.h"
#include "tessarin/list_file.h"

namespace tessarin::bench {

namespace {

// Decodes the bytes with the same code page and compares whole lists, so a character lost in
// encoding fails the check. Success is "", which lets callers join two results with + and pass
// them to Failed as one error.
std::string CheckRoundTrip(const LinkList& list, std::string_view bytes,
                           const CodePage& code_page) {
  if (LinkList::FromFileText(DecodeListBytes(bytes, code_page)) != list) {
    return "saved bytes do not read back as the list";
  }
  return "";
}

}  // namespace

// Reading both files into memory: the floor under loading.
void BM_Read(benchmark::State& state, ListPair* lists) {
  // Compares a fresh read with the bytes ListPair keeps. The temporary string lives until the end
  // of the full expression, so the view into it stays valid for the comparison.
  if (Failed(state, std::string_view(ReadListFile(lists->site_path())) == lists->site_bytes()
                        ? ""
                        : "reading the site file twice gave different bytes")) {
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadListFile(lists->site_path()));
    benchmark::DoNotOptimize(ReadListFile(lists->expected_path()));
  }
  CountInput(state, *lists);
}

// Decoding bytes already in memory and splitting them into lines, in one
// pass as LoadFromFile does.
void BM_Decode(benchmark::State& state, ListPair* lists) {
  const auto decode = [&](const std::string& bytes) {
    return DecodeList(bytes, lists->code_page());
  };
  // Only line counts are compared, not the text. The calls to site_bytes() and expected_bytes()
  // also read the files into ListPair here, so the timed loop finds them in memory.
  if (Failed(state, CheckLoaded(*lists, decode(lists->site_bytes()),
                                decode(lists->expected_bytes())))) {
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(decode(lists->site_bytes()));
    benchmark::DoNotOptimize(decode(lists->expected_bytes()));
  }
  CountInput(state, *lists);
}

// LoadFromFile of both files: reading, decoding and splitting.
void BM_Load(benchmark::State& state, ListPair* lists) {
  // Declared outside the loop, so each timed load goes into lists that have already been loaded
  // once, not into new ones.
  LinkList site, expected;
  site.LoadFromFile(lists->site_path(), lists->code_page());
  expected.LoadFromFile(lists->expected_path(), lists->code_page());
  if (Failed(state, CheckLoaded(*lists, site, expected))) return;
  for (auto _ : state) {
    site.LoadFromFile(lists->site_path(), lists->code_page());
    expected.LoadFromFile(lists->expected_path(), lists->code_page());
    // Makes the compiler treat memory as used here, so it cannot drop the writes of a load whose
    // result nothing reads.
    benchmark::ClobberMemory();
  }
  CountInput(state, *lists);
}

// EncodeListText of both results: the bytes SaveToFile writes.
void BM_Encode(benchmark::State& state, ListPair* lists) {
  // The first use of white() may load, normalise and classify the lists. Doing it before the loop
  // keeps that work out of the timing.
  const std::string white = EncodeListText(lists->white(), lists->code_page());
  const std::string black = EncodeListText(lists->black(), lists->code_page());
  if (Failed(state, CheckRoundTrip(lists->white(), white, lists->code_page()) +
                        CheckRoundTrip(lists->black(), black, lists->code_page()))) {
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(EncodeListText(lists->white(), lists->code_page()));
    benchmark::DoNotOptimize(EncodeListText(lists->black(), lists->code_page()));
  }
  // Every iteration encodes the same two lists, so the sizes from the check hold for all of them:
  // 300 and 200 bytes over 10 iterations count as 5000.
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(white.size() + black.size()));
}

// SaveToFile of both results: encoding, writing, flushing and renaming.
void BM_Save(benchmark::State& state, ListPair* lists) {
  const ScratchFolder folder;
  const fs::path white = folder.path() / "white.txt";
  const fs::path black = folder.path() / "black.txt";
  lists->white().SaveToFile(white, lists->code_page());
  lists->black().SaveToFile(black, lists->code_page());
  // Reads the files back from disk, so the check covers the writing as well as the encoding.
  if (Failed(state, CheckRoundTrip(lists->white(), ReadListFile(white), lists->code_page()) +
                        CheckRoundTrip(lists->black(), ReadListFile(black), lists->code_page()))) {
    return;
  }
  // The check has already created both files, so every timed save meets an existing file of that
  // name.
  for (auto _ : state) {
    lists->white().SaveToFile(white, lists->code_page());
    lists->black().SaveToFile(black, lists->code_page());
  }
  // The sizes are taken from the files of the last save, so the folder must still exist here.
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(fs::file_size(white) + fs::file_size(black)));
}

}  // namespace tessarin::bench
