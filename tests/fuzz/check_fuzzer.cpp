// The batch command end to end, in this process: RunCheck on list files in a
// folder of its own, with the options the input asks for, against the core
// run on the same lists (ProcessLists, with the nested scan as its search).
//
// Checked: the exit status is 0 or 1 as the Black List is empty or not, and
// 2 exactly when the input asked for one of the errors below; a saved list
// holds the bytes EncodeListText makes of that list, and one saved to "-" is
// all that reaches standard output; the counts close standard error unless
// -q; after an error, nothing on standard output and every result file as
// it was; and never a temporary file left behind.
//
// Input: two bytes of options, then the site list's bytes, then, after the
// first 0xFF 0xFF, the expected list's bytes.
//   first byte:  bit 0      -q
//                bits 1-2   -w: none, white.txt, "-", results.txt
//                bits 3-4   -b: none, black.txt, "-", results.txt
//                bits 5-6   standard input: none, site list, expected list, none
//                bit 7      long options (--white=FILE), after the lists
//   second byte: bits 0-2   -e: none (the locale's), UTF-8, windows-1251,
//                           KOI8-R, Shift_JIS, UTF-16LE, GB18030, a name no
//                           converter has
//                bits 3-6   0 to 12 nothing more; 13 both lists from standard
//                           input; 14 a site list that does not exist;
//                           15 the result files in a folder that does not
//                           exist
// The errors: -w and -b both "-" or both results.txt, an unknown code page,
// and the three of the second byte (the last two only where they apply: the
// site list read from a file, some result saved to one).
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "check_command.h"
#include "expected_search.h"
#include "fuzz_input.h"
#include "nested_scan.h"
#include "temp_folder.h"
#include "tessarin/code_page.h"
#include "tessarin/errors.h"
#include "tessarin/link_list.h"
#include "tessarin/list_file.h"
#include "tessarin/process.h"

namespace tessarin::fuzz {
namespace {

constexpr std::string_view kOld = "old content\n";
const std::vector<std::string> kResultNames = {"white.txt", "black.txt", "results.txt"};

// One folder for the whole process, kept from run to run, with the three
// result files in it; in memory where there is such a folder, so that
// flushing each saved file to disk costs nothing. Its files are written,
// read and listed with the system's calls alone: streams and the file
// system library allocate buffers on every use, which under the sanitizers
// cost more than the command's own run.
class ListFolder {
 public:
  ListFolder()
      : folder_(MakeFolder()),
        prefix_(folder_.Path("")),
        listing_(::opendir(prefix_.c_str())) {
    FUZZ_CHECK(listing_ != nullptr);
  }

  [[nodiscard]] std::string Path(std::string_view name) const {
    return prefix_ + std::string(name);
  }

  // Writes `bytes` as the whole content of `name` and returns its path.
  std::string Write(std::string_view name, std::string_view bytes) const {
    const std::string path = Path(name);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    FUZZ_CHECK(fd >= 0);
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd, bytes.data(), bytes.size());
      FUZZ_CHECK(written > 0);
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    ::close(fd);
    return path;
  }

  [[nodiscard]] std::string Read(std::string_view name) const {
    const int fd = ::open(Path(name).c_str(), O_RDONLY | O_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    // A regular file reads short only at its end: no read past it.
    std::string bytes;
    char buffer[8192];
    for (;;) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      FUZZ_CHECK(got >= 0);
      bytes.append(buffer, static_cast<std::size_t>(got));
      if (static_cast<std::size_t>(got) < sizeof buffer) break;
    }
    ::close(fd);
    return bytes;
  }

  // Returns the names of the files in the folder, sorted.
  [[nodiscard]] std::vector<std::string> Names() const {
    std::vector<std::string> names;
    ::rewinddir(listing_.get());
    while (const dirent* entry = ::readdir(listing_.get())) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  static testing::TempFolder MakeFolder() {
    std::error_code error;
    const std::filesystem::path memory = "/dev/shm";
    const bool in_memory = std::getenv("TMPDIR") == nullptr &&
                           std::filesystem::is_directory(memory, error) &&
                           ::access(memory.c_str(), W_OK) == 0;
    return in_memory ? testing::TempFolder("tessarin-fuzz-check-", memory)
                     : testing::TempFolder("tessarin-fuzz-check-");
  }

  testing::TempFolder folder_;
  std::string prefix_;  // the folder's path and a separator
  struct CloseDir {
    void operator()(DIR* listing) const { ::closedir(listing); }
  };
  std::unique_ptr<DIR, CloseDir> listing_;  // kept open for Names
};

const ListFolder& Folder() {
  static const ListFolder folder;
  return folder;
}

struct Options {
  bool quiet = false;
  std::optional<std::string> white;  // a name in the folder, or "-"
  std::optional<std::string> black;
  bool site_from_input = false;
  bool expected_from_input = false;
  bool long_options = false;
  std::optional<std::string> encoding;
  bool both_from_input = false;
  bool missing_site = false;
  bool missing_folder = false;
};

std::optional<std::string> ResultTarget(unsigned bits, const char* file) {
  switch (bits & 3) {
    case 1: return std::string(file);
    case 2: return std::string("-");
    case 3: return std::string("results.txt");
    default: return std::nullopt;
  }
}

Options TakeOptions(FuzzInput& input) {
  static const char* const kEncodings[] = {
      nullptr,     "UTF-8",    "windows-1251", "KOI8-R",
      "Shift_JIS", "UTF-16LE", "GB18030",      "no-such-code-page"};
  const unsigned first = input.Byte();
  const unsigned second = input.Byte();
  Options options;
  options.quiet = first & 1;
  options.white = ResultTarget(first >> 1, "white.txt");
  options.black = ResultTarget(first >> 3, "black.txt");
  options.site_from_input = (first >> 5 & 3) == 1;
  options.expected_from_input = (first >> 5 & 3) == 2;
  options.long_options = first & 0x80;
  if (const char* name = kEncodings[second & 7]) options.encoding = name;
  options.both_from_input = (second >> 3 & 15) == 13;
  options.missing_site = (second >> 3 & 15) == 14;
  options.missing_folder = (second >> 3 & 15) == 15;
  return options;
}

// The site and expected lists' bytes: split at the first 0xFF 0xFF.
std::pair<std::string, std::string> TakeLists(FuzzInput& input) {
  const std::string_view rest = input.Rest();
  const std::size_t split = rest.find("\xFF\xFF");
  if (split == std::string_view::npos) return {std::string(rest), std::string()};
  return {std::string(rest.substr(0, split)), std::string(rest.substr(split + 2))};
}

bool AsksForError(const Options& o) {
  const bool any_file = (o.white && *o.white != "-") || (o.black && *o.black != "-");
  const bool same_file = o.white == "results.txt" && o.black == "results.txt";
  return (o.white == "-" && o.black == "-") || same_file || o.encoding == "no-such-code-page" ||
         o.both_from_input || (o.missing_site && !o.site_from_input) ||
         (o.missing_folder && any_file);
}

std::vector<std::string> Arguments(const Options& o, const std::string& site,
                                   const std::string& expected) {
  const ListFolder& folder = Folder();
  const auto target = [&](const std::string& name) {
    if (name == "-") return name;
    return o.missing_folder ? folder.Path("missing/" + name) : folder.Path(name);
  };
  std::vector<std::string> options;
  const auto add = [&](const char* short_name, const char* long_name,
                       const std::optional<std::string>& value) {
    if (!value) return;
    if (o.long_options) {
      options.push_back(std::string(long_name) + "=" + *value);
    } else {
      options.push_back(short_name);
      options.push_back(*value);
    }
  };
  if (o.quiet) options.push_back(o.long_options ? "--quiet" : "-q");
  add("-w", "--white", o.white ? std::optional(target(*o.white)) : std::nullopt);
  add("-b", "--black", o.black ? std::optional(target(*o.black)) : std::nullopt);
  add("-e", "--encoding", o.encoding);
  std::vector<std::string> args;
  if (!o.long_options) args = options;
  args.push_back(site);
  args.push_back(expected);
  if (o.long_options) args.insert(args.end(), options.begin(), options.end());
  return args;
}

// Puts the old content back into every result file a run replaced.
void ResetResults(const std::vector<bool>& replaced) {
  for (std::size_t k = 0; k < kResultNames.size(); ++k) {
    if (replaced[k]) Folder().Write(kResultNames[k], kOld);
  }
}

}  // namespace
}  // namespace tessarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessarin;
  using fuzz::Folder;
  static std::vector<bool> replaced(fuzz::kResultNames.size(), true);
  fuzz::ResetResults(replaced);

  fuzz::FuzzInput input(data, size);
  const fuzz::Options options = fuzz::TakeOptions(input);
  const auto [site_bytes, expected_bytes] = fuzz::TakeLists(input);

  std::string site_path = Folder().Write("site.txt", site_bytes);
  std::string expected_path = Folder().Write("expected.txt", expected_bytes);
  if (options.missing_site) site_path = Folder().Path("missing.txt");
  std::string standard_input;
  if (options.site_from_input || options.both_from_input) {
    site_path = "-";
    standard_input = site_bytes;
  }
  if (options.expected_from_input || options.both_from_input) {
    expected_path = "-";
    standard_input += expected_bytes;
  }

  std::istringstream in(standard_input);
  std::ostringstream out;
  std::ostringstream err;
  const int status =
      cli::RunCheck(fuzz::Arguments(options, site_path, expected_path), in, out, err);

  std::vector<std::string> names = {"expected.txt", "site.txt"};
  names.insert(names.end(), fuzz::kResultNames.begin(), fuzz::kResultNames.end());
  std::sort(names.begin(), names.end());
  FUZZ_CHECK(Folder().Names() == names);  // no temporary file left behind

  // The code page the command reads and saves in; without -e, the
  // environment's, which may itself name none.
  std::optional<CodePage> code_page;
  try {
    code_page.emplace(options.encoding ? CodePage(*options.encoding) : CodePage::FromEnvironment());
  } catch (const EncodingError&) {
  }

  if (fuzz::AsksForError(options) || !code_page) {
    FUZZ_CHECK(status == cli::kFailed);
    FUZZ_CHECK(out.str().empty());
    FUZZ_CHECK(!err.str().empty());
    for (const std::string& name : fuzz::kResultNames) {
      FUZZ_CHECK(Folder().Read(name) == fuzz::kOld);
    }
    replaced.assign(replaced.size(), false);
    return 0;
  }

  // The core run on the same lists, read as the command reads them.
  LinkList site = LinkList::FromFileText(DecodeListBytes(site_bytes, *code_page));
  LinkList expected = LinkList::FromFileText(DecodeListBytes(expected_bytes, *code_page));
  RunProgress no_progress;
  const auto nested_scan = [](const LinkList& s, const LinkList& e, const std::function<void()>&) {
    return testing::NestedScanFind(s, e);
  };
  const ResultLists results = internal::ProcessLists(site, expected, no_progress, nested_scan);
  FUZZ_CHECK(status == (results.black.Count() == 0 ? cli::kAllFound : cli::kSomeMissing));

  struct Saved {
    const std::optional<std::string>& target;
    const LinkList& list;
  };
  const Saved saved[] = {{options.white, results.white}, {options.black, results.black}};
  std::string standard_output;
  for (const Saved& s : saved) {
    if (s.target == "-") standard_output = EncodeListText(s.list, *code_page);
  }
  FUZZ_CHECK(out.str() == standard_output);
  for (std::size_t k = 0; k < fuzz::kResultNames.size(); ++k) {
    std::optional<std::string> want;
    for (const Saved& s : saved) {
      if (s.target == fuzz::kResultNames[k]) want = EncodeListText(s.list, *code_page);
    }
    replaced[k] = want.has_value();
    FUZZ_CHECK(Folder().Read(fuzz::kResultNames[k]) == want.value_or(std::string(fuzz::kOld)));
  }
  const std::string counts = "White List: " + std::to_string(results.white.Count()) +
                             "\nBlack List: " + std::to_string(results.black.Count()) + "\n";
  FUZZ_CHECK(options.quiet ? err.str().empty() : std::string_view(err.str()).ends_with(counts));
  return 0;
}
