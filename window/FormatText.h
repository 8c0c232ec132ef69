// Filling the markers of the window's message patterns (Texts.h).
#ifndef TESSARIN_WINDOW_FORMATTEXT_H_
#define TESSARIN_WINDOW_FORMATTEXT_H_

#include <initializer_list>
#include <string>
#include <string_view>

#include "tessarin/link_list.h"

// Returns `pattern` with its markers %1 to %9 replaced by `arguments` (%1
// by the first), all in one pass, so that a marker inside an argument stays
// as it is; a marker without an argument stays too.
[[nodiscard]] std::u16string FormatText(std::u16string_view pattern,
                                        std::initializer_list<std::u16string_view> arguments);

// Returns `number` in decimal digits.
[[nodiscard]] std::u16string DecimalText(tessarin::LinkList::Index number);

#endif  // TESSARIN_WINDOW_FORMATTEXT_H_
