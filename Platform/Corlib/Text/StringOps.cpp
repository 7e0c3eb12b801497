/*
 * Classifies, case-maps, compares, searches, splits and hashes UTF-16 text one code unit at a
 * time. ASCII is answered by plain range checks, and most other classification and case mapping
 * goes through one shared glibc locale handle. Case-insensitive work folds each unit to upper
 * case, so equality, ordering and searching agree on what counts as the same letter. Both split
 * functions run the same scanner and differ only in how they recognise a separator. Positions come
 * back as int, and views that are returned point into the caller's storage.
 */
#include "Platform/Corlib/Text/StringOps.h"

#include <algorithm>
#include <clocale>
#include <cwctype>
#include <locale.h>

#include "Services/Utility/Hashes.h"

namespace corlib {
namespace {

// glibc's C.UTF-8 locale carries the full Unicode character tables and never
// changes with the process locale. Without it only ASCII is classified.
locale_t UnicodeLocale() {
  // The handle is created on first use, under the language's thread-safe initialisation of local
  // statics, and is kept for the life of the process. newlocale returns a null handle when it
  // fails, so callers test it before using an _l function.
  static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
  return loc;
}

// Half of a surrogate pair has no class or case of its own, so the functions below reject it
// before asking the locale.
bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

int Fold(char16_t c) { return ToUpperInvariant(c); }

// Orders by the first differing folded unit, then by length, so "AB" sorts before "abc". A result
// of 0 therefore also means that the lengths are equal, which CompareText relies on. Only the sign
// of the result matters.
int CompareFolded(std::u16string_view a, std::u16string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int x = Fold(a[i]), y = Fold(b[i]);
    if (x != y) return x - y;
  }
  return int(a.size()) - int(b.size());
}

bool Matches(std::u16string_view s, size_t at, std::u16string_view value, Comparison how) {
  // The bounds test must come first: substr clips a range that runs past the end, and throws if
  // `at` itself is beyond it.
  if (at + value.size() > s.size()) return false;
  return EqualText(s.substr(at, value.size()), value, how);
}

}  // namespace

bool IsWhiteSpace(char16_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

bool IsDigit(char16_t c) {
  if (c < 0x80) return c >= u'0' && c <= u'9';
  if (IsSurrogate(c) || !UnicodeLocale()) return false;
  // glibc's iswdigit_l accepts only ASCII digits, so the full-width and Arabic-Indic ranges are
  // added by hand.
  return iswdigit_l(wint_t(c), UnicodeLocale()) || (c >= 0xFF10 && c <= 0xFF19) || (c >= 0x0660 && c <= 0x0669);
}

bool IsLetter(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  if (IsSurrogate(c) || !UnicodeLocale()) return false;
  // glibc counts many non-ASCII digits as alphabetic, so those IsDigit accepts are taken out here
  // to keep the two classes apart.
  return iswalpha_l(wint_t(c), UnicodeLocale()) && !IsDigit(c);
}

bool IsLetterOrDigit(char16_t c) { return IsLetter(c) || IsDigit(c); }

bool IsUpper(char16_t c) {
  if (c < 0x80) return c >= u'A' && c <= u'Z';
  return !IsSurrogate(c) && UnicodeLocale() && iswupper_l(wint_t(c), UnicodeLocale());
}

bool IsLower(char16_t c) {
  if (c < 0x80) return c >= u'a' && c <= u'z';
  return !IsSurrogate(c) && UnicodeLocale() && iswlower_l(wint_t(c), UnicodeLocale());
}

bool IsPunctuation(char16_t c) {
  if (c < 0x80) {
    // ASCII punctuation in the Unicode sense: symbols such as $ + < = > ^ ` | ~ are not.
    return std::u16string_view(u"!\"#%&'()*,-./:;?@[\\]_{}").find(c) != std::u16string_view::npos;
  }
  return !IsSurrogate(c) && UnicodeLocale() && iswpunct_l(wint_t(c), UnicodeLocale()) && !IsLetterOrDigit(c);
}

char16_t ToUpperInvariant(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
  if (IsSurrogate(c) || !UnicodeLocale()) return c;
  const wint_t u = towupper_l(wint_t(c), UnicodeLocale());
  // The result must fit one UTF-16 unit. A mapping beyond 0xFFFF leaves the character as it was,
  // so converting a string never changes its length.
  return u <= 0xFFFF ? char16_t(u) : c;
}

char16_t ToLowerInvariant(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
  if (IsSurrogate(c) || !UnicodeLocale()) return c;
  const wint_t l = towlower_l(wint_t(c), UnicodeLocale());
  return l <= 0xFFFF ? char16_t(l) : c;
}

std::u16string ToUpperInvariant(std::u16string_view s) {
  std::u16string r(s);
  for (char16_t& c : r) c = ToUpperInvariant(c);
  return r;
}

std::u16string ToLowerInvariant(std::u16string_view s) {
  std::u16string r(s);
  for (char16_t& c : r) c = ToLowerInvariant(c);
  return r;
}

int CompareText(std::u16string_view a, std::u16string_view b, Comparison how) {
  switch (how) {
    case Comparison::Ordinal:
      return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
    case Comparison::OrdinalIgnoreCase:
    case Comparison::CultureIgnoreCase: {
      const int r = CompareFolded(a, b);
      return r < 0 ? -1 : r > 0 ? 1 : 0;
    }
    case Comparison::Culture: {
      const int r = CompareFolded(a, b);
      // Letters outrank case across the whole string: "a" sorts before "B", and "Ab" before "AC",
      // whatever their case.
      if (r != 0) return r < 0 ? -1 : 1;
      // Same letters: the first case difference decides, lower case first.
      for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        const bool al = IsLower(a[i]), bl = IsLower(b[i]);
        if (al != bl) return al ? -1 : 1;
        return a[i] < b[i] ? -1 : 1;
      }
      return 0;
    }
  }
  return 0;
}

bool EqualText(std::u16string_view a, std::u16string_view b, Comparison how) {
  // Folding maps one unit to one unit, so texts of different length can't be equal under any of
  // the modes.
  if (a.size() != b.size()) return false;
  // Culture comparison yields 0 only for identical units, because case and then ordinal value
  // break ties. Plain equality gives the same answer without folding.
  if (how == Comparison::Ordinal || how == Comparison::Culture) return a == b;
  return CompareFolded(a, b) == 0;
}

int IndexOf(std::u16string_view s, std::u16string_view value, int start, Comparison how) {
  // A start equal to the length is allowed, so an empty value can be found at the very end.
  if (start < 0 || size_t(start) > s.size()) return -1;
  if (how == Comparison::Ordinal || how == Comparison::Culture) {
    const size_t at = s.find(value, size_t(start));
    return at == std::u16string_view::npos ? -1 : int(at);
  }
  // The bound is written as a sum because s.size() - value.size() would wrap around when the value
  // is longer than the text.
  for (size_t i = size_t(start); i + value.size() <= s.size(); ++i)
    if (Matches(s, i, value, how)) return int(i);
  return -1;
}

int IndexOfChar(std::u16string_view s, char16_t c, int start) {
  if (start < 0 || size_t(start) > s.size()) return -1;
  const size_t at = s.find(c, size_t(start));
  return at == std::u16string_view::npos ? -1 : int(at);
}

int IndexOfAny(std::u16string_view s, std::u16string_view anyOf, int start) {
  if (start < 0 || size_t(start) > s.size()) return -1;
  const size_t at = s.find_first_of(anyOf, size_t(start));
  return at == std::u16string_view::npos ? -1 : int(at);
}

int LastIndexOf(std::u16string_view s, std::u16string_view value, int start, Comparison how) {
  // Empty text has no valid start index, so it is settled before the range check would turn it
  // down.
  if (s.empty()) return value.empty() ? 0 : -1;
  if (start < 0 || size_t(start) >= s.size()) return -1;
  // The match must end at or before `start`.
  const long last = long(start) + 1 - long(value.size());
  // The arithmetic is signed so that a value longer than start + 1 gives a negative `last` and the
  // loop doesn't run. In "abcabc", searching "abc" from start 4 gives last = 2 and finds index 0;
  // from start 5 it gives last = 3 and finds index 3.
  for (long i = last; i >= 0; --i)
    if (Matches(s, size_t(i), value, how)) return int(i);
  return -1;
}

int LastIndexOfChar(std::u16string_view s, char16_t c, int start) {
  if (start < 0 || size_t(start) >= s.size()) return -1;
  const size_t at = s.rfind(c, size_t(start));
  return at == std::u16string_view::npos ? -1 : int(at);
}

bool StartsWith(std::u16string_view s, std::u16string_view value, Comparison how) {
  return value.size() <= s.size() && EqualText(s.substr(0, value.size()), value, how);
}

bool EndsWith(std::u16string_view s, std::u16string_view value, Comparison how) {
  return value.size() <= s.size() && EqualText(s.substr(s.size() - value.size()), value, how);
}

std::u16string Replace(std::u16string_view s, std::u16string_view oldValue, std::u16string_view newValue) {
  std::u16string r;
  // An empty pattern would match at `i` without moving it forward, and the loop below would never
  // end.
  if (oldValue.empty()) return std::u16string(s);
  size_t i = 0;
  for (;;) {
    const size_t at = s.find(oldValue, i);
    if (at == std::u16string_view::npos) break;
    r.append(s.substr(i, at - i));
    r.append(newValue);
    // Scanning resumes after the match in the source, so inserted text is never searched again.
    // Replacing "aa" with "b" in "aaa" gives "ba".
    i = at + oldValue.size();
  }
  r.append(s.substr(i));
  return r;
}

// Only the view shrinks and nothing is copied, so the result is valid only as long as the storage
// behind `s`. Text made up wholly of trimmed characters ends as an empty view.
std::u16string_view Trim(std::u16string_view s, std::u16string_view set, bool start, bool end) {
  auto trimmed = [&](char16_t c) { return set.empty() ? IsWhiteSpace(c) : set.find(c) != std::u16string_view::npos; };
  if (start)
    while (!s.empty() && trimmed(s.front())) s.remove_prefix(1);
  if (end)
    while (!s.empty() && trimmed(s.back())) s.remove_suffix(1);
  return s;
}

namespace {

// Shared by both splits: `match(i)` gives the separator length at i (0: none).
template <class Match>
std::vector<Piece> SplitWith(std::u16string_view s, int count, bool removeEmpty, Match match) {
  std::vector<Piece> pieces;
  if (count <= 0) return pieces;
  int begin = 0;
  int i = 0;
  const int n = int(s.size());
  // Stops one piece short of `count` so that the last piece can take the rest unsplit. "a,b,c"
  // with count 2 gives {0,1} and then {2,3}, which is "b,c"; with count 1 the loop doesn't run at
  // all.
  while (i < n && int(pieces.size()) < count - 1) {
    const int len = match(size_t(i));
    if (len == 0) {
      ++i;
      continue;
    }
    // i == begin means that nothing lies between two separators. A dropped piece isn't pushed, so
    // it doesn't use up the count.
    if (!(removeEmpty && i == begin)) pieces.push_back({begin, i - begin});
    i += len;
    begin = i;
  }
  if (removeEmpty) {
    // The rest is one piece; with dropped empties it starts after any leading separators.
    if (int(pieces.size()) == count - 1) {
      while (begin < n) {
        const int len = match(size_t(begin));
        if (len == 0) break;
        begin += len;
      }
    }
    if (begin < n) pieces.push_back({begin, n - begin});
  } else {
    // Pushed even when its length is 0, so empty text gives one empty piece and a trailing
    // separator gives a final empty one.
    pieces.push_back({begin, n - begin});
  }
  return pieces;
}

}  // namespace

std::vector<Piece> Split(std::u16string_view s, std::u16string_view separators, int count, bool removeEmpty) {
  return SplitWith(s, count, removeEmpty, [&](size_t i) {
    const char16_t c = s[i];
    const bool hit = separators.empty() ? IsWhiteSpace(c) : separators.find(c) != std::u16string_view::npos;
    return hit ? 1 : 0;
  });
}

std::vector<Piece> SplitByStrings(std::u16string_view s, const std::vector<std::u16string_view>& separators,
                                  int count, bool removeEmpty) {
  return SplitWith(s, count, removeEmpty, [&](size_t i) {
    for (std::u16string_view sep : separators)
      if (!sep.empty() && s.substr(i, sep.size()) == sep) return int(sep.size());
    return 0;
  });
}

int32_t HashText(std::u16string_view s) {
  // Deterministic, so nothing depends on addresses or runs.
  return int32_t(MurmurHash2A(s.data(), uint32_t(s.size() * sizeof(char16_t)), 0x9747b28cu));
}

}  // namespace corlib
