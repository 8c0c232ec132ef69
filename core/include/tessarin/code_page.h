// CodePage: the 8-bit (or UTF-8) encoding in which list files without a
// byte-order mark are read, and in which lists are saved.
#ifndef TESSARIN_CODE_PAGE_H_
#define TESSARIN_CODE_PAGE_H_

#include <string>
#include <string_view>

namespace tessarin {

class CodePage {
 public:
  // The encoding named `name`: any converter name or alias ICU knows
  // ("windows-1251", "cp1251", "UTF-8", "KOI8-R", ...). Throws EncodingError
  // for a name it does not know.
  explicit CodePage(std::string_view name);

  // The character set of the user's locale (LC_CTYPE); UTF-8 where that is
  // plain ASCII, as in the C locale, which could hold no other character.
  [[nodiscard]] static CodePage FromLocale();

  // Returns the converter's canonical name, for instance "ibm-5347_P100-1998"
  // for "windows-1251" or "UTF-8".
  [[nodiscard]] const std::string& name() const { return name_; }

  // Returns whether this is UTF-8.
  [[nodiscard]] bool IsUtf8() const;

 private:
  std::string name_;
};

}  // namespace tessarin

#endif  // TESSARIN_CODE_PAGE_H_
