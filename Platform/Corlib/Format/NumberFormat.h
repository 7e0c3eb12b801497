#pragma once
// Number <-> text in the class library's invariant culture, and composite
// formatting ("{index[,alignment][:format]}").
//
// Pure functions, any thread. A false result means the format text (or the
// number text being parsed) is malformed; the managed side raises
// FormatException (or OverflowException for ParseStatus::Overflow).
//
// Standard formats: C D E F G N P R X (letter plus up to two precision digits).
// Anything else is a custom format: 0 # . , % ‰ ; \ and quoted literals
// (exponent patterns are not supported and print as literals).
// Doubles are taken to 15 significant digits (floats to 7) before rounding,
// halves round away from zero, and a value that rounds to zero loses its sign.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace corlib {

// `typeBytes` (1, 2, 4 or 8) is the width of the integer's type: "X" prints
// negative values in that width's two's complement.
bool FormatInteger(int64_t value, int typeBytes, std::u16string_view format, std::u16string& out);
bool FormatUnsigned(uint64_t value, int typeBytes, std::u16string_view format, std::u16string& out);
bool FormatDouble(double value, std::u16string_view format, std::u16string& out);
bool FormatSingle(float value, std::u16string_view format, std::u16string& out);

// Formats the argument `index` with the item's format text (empty when none)
// and appends it to `out`; false makes the whole call fail.
using FormatArgument = std::function<bool(size_t index, std::u16string_view format, std::u16string& out)>;

// Appends the expansion of `format` to `out`. False on a malformed item or an
// index at or beyond `argumentCount`.
bool FormatComposite(std::u16string_view format, size_t argumentCount, const FormatArgument& argument,
                     std::u16string& out);

enum class ParseStatus { Ok, Format, Overflow };

// Integer text: optional white space, optional sign, decimal digits, optional
// white space. The result must lie within [minimum, maximum].
ParseStatus ParseInteger(std::u16string_view text, int64_t minimum, int64_t maximum, int64_t* out);
ParseStatus ParseUnsigned(std::u16string_view text, uint64_t maximum, uint64_t* out);
// Floating text: white space, sign, digits with ',' group separators, '.',
// exponent; also "NaN", "Infinity", "-Infinity". Overflow when finite text is
// beyond the double range.
ParseStatus ParseDouble(std::u16string_view text, double* out);

std::u16string Widen(std::string_view ascii);

}  // namespace corlib
