// The grain of each work that the core spreads over threads: the least of
// it worth a thread of its own (see parallel.h). A helper thread costs some
// 20 to 70 µs to start and to wait for on an idle machine, more the more
// threads a work starts at once, and a loaded machine may keep it waiting
// for a core far longer. Each grain below is where a second thread had
// clearly paid for itself, measured with bench/grain_bench.cpp on all of a
// 15-core machine's cores and on two of them (bench/README.md, "Grain
// sizes"): half a millisecond to a millisecond of its work on one thread,
// more for the works that threads speed up less.
#ifndef TESSARIN_CORE_INTERNAL_GRAINS_H_
#define TESSARIN_CORE_INTERNAL_GRAINS_H_

#include <cstddef>

namespace tessarin::internal {

// Bytes of a list file in UTF-8 or UTF-16, decoded and split into lines
// (0.5 ns a byte).
constexpr std::size_t kDecodeGrainBytes = std::size_t{2} << 20;
// Bytes of a list file in a code page of one byte a character, decoded
// (0.7 ns a byte, with the splitting into lines).
constexpr std::size_t kCodePageGrainBytes = std::size_t{2} << 20;
// Pages of fresh memory touched first (see first_touch.h): half of the
// 2 MiB that a thread touches at a time, so that each 2 MiB of a block,
// the last one too, gets a thread of its own. On memory the machine has not
// had yet (on a virtual machine, a run some seconds after the last, once
// the host has taken the pages back), the first touch of a 2 MiB huge page
// took some 4.5 ms, and one thread per core took a whole run on L from 320
// to 180 ms; on pages it has had, the threads cost up to a millisecond or
// two and saved little.
constexpr std::size_t kFirstTouchGrainPages = 256;
// Lines normalised in place (60 ns a line).
constexpr std::size_t kNormalizeGrainLines = 8192;
// Lines normalised into a new list (60 ns a line, and the new text's pages,
// which the threads fault in side by side to little gain: two paid from
// 65,536 lines).
constexpr std::size_t kNormalizedListGrainLines = 32768;
// Site lines searched for the expected entries (90 ns a line).
constexpr std::size_t kSearchGrainLines = 4096;
// Expected entries that the search is prepared for (120 ns an entry) on a
// thread of its own beside the normalising of the site list, which must
// have kNormalizeGrainLines lines at least.
constexpr std::size_t kSearchSetupGrainEntries = 4096;
// Rows of the report filled in.
constexpr std::size_t kReportRowsGrain = 4096;
// Registrable domains of the report's unexplained entries looked up.
constexpr std::size_t kSameSiteGrainEntries = 1024;
// Site lines whose hosts the report's same-site pass tries (40 ns a line).
constexpr std::size_t kSameSiteGrainLines = 8192;
// Lines of a result list, or rows of the report, encoded (25 ns a line).
constexpr std::size_t kEncodeGrainLines = 16384;
// Bytes of a result written to its temporary file. Writing two files side
// by side took from half as long to as long as one after the other (the
// disk decides), while a thread costs under 2% of such a write.
constexpr std::size_t kWriteGrainBytes = std::size_t{1} << 20;

}  // namespace tessarin::internal

#endif  // TESSARIN_CORE_INTERNAL_GRAINS_H_
