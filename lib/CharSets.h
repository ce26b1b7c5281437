// The four constant character sets of the program.
#pragma once

#include "lib/KeepChars.h"

namespace kestrin {

namespace detail {
constexpr CharSet MakeNameCharSet() {
  CharSet set = CharSet::range(32, 255);
  set.remove(160);  // the no-break space of the Western code page
  return set;
}
constexpr CharSet MakeNameCharSetFolded() {
  CharSet set = MakeNameCharSet();
  for (unsigned char c = 'a'; c <= 'z'; ++c) set.remove(c);
  return set;
}
}  // namespace detail

// Bytes a name may hold: everything but control characters and the no-break space.
inline constexpr CharSet NameCharSet = detail::MakeNameCharSet();
// As NameCharSet, less the ASCII lowercase letters: names on a volume that folds case.
inline constexpr CharSet NameCharSetFolded = detail::MakeNameCharSetFolded();
// The ASCII lowercase letters.
inline constexpr CharSet LowercaseLetterSet = CharSet::range('a', 'z');
// Everything but the control characters 0 to 31.
inline constexpr CharSet PrintableCharSet = CharSet::range(32, 255);

}  // namespace kestrin
