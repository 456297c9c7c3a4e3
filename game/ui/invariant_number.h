// Numbers as text for the interface, always in the invariant culture: a
// point before decimals, a comma between groups of three digits, "-" for
// negatives, "NaN", "Infinity" and "-Infinity". Nothing here reads the
// process's C or C++ locale (digits come from std::to_chars), so a phone
// set to a language with a decimal comma shows the same numbers.
//
// Floats are first taken to 7 significant digits (what single precision
// holds), then formatted, so 2.675f with two decimals reads 2.68. Rounding
// is half away from zero on those decimal digits.
//
// Standard specifiers (letter plus optional precision, either case):
//   F  fixed, precision decimals (default 2)       1234.5 F1 -> 1234.5
//   N  fixed with group separators (default 2)     1234.5 N0 -> 1,235
//   D  integers only: at least precision digits    7 D3 -> 007
//   G  general (float default 7 significant digits, exponent form from
//      10^precision upwards and below 10^-5)       1e7f -> 1E+07
//   E  exponent form, precision decimals (default 6), three exponent digits
//   P  times 100 with groups, precision decimals (default 2), then " %"
//   X  integers only: hexadecimal, X upper case, x lower case
// Custom patterns of '0', '#', '.', ',' and '%' (with quoted or
// backslash-escaped literals) also work: "0.0", "#,##0", "00".
// A specifier that does not fit the value (D or X on a float, an unknown
// letter) yields nullopt; callers decide what to show instead.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace game {

// A number ready for formatting: value = 0.d1d2d3... x 10^pointPos, that is
// `pointPos` digits stand before the decimal point. No trailing zeros in
// `digits`; zero has no digits.
struct DecimalDigits {
  bool negative = false;
  std::string digits;
  int pointPos = 0;
  enum class Special { None, NaN, PositiveInfinity, NegativeInfinity } special = Special::None;

  static DecimalDigits FromFloat(float f);  // 7 significant digits
  static DecimalDigits FromInteger(int64_t i);
  bool IsZero() const { return digits.empty(); }
  // Rounds half away from zero to `decimals` places after the point.
  void RoundToDecimals(int decimals);
  // Rounds half away from zero to `count` significant digits.
  void RoundToSignificant(int count);
};

// The general format of a float: 7 significant digits, trailing zeros
// dropped, exponent form (1.234568E+07) from 10^7 upwards and below 10^-5.
std::string FormatGeneral(float f);
std::string FormatInteger(int64_t i);

// `spec` empty means the general format.
std::optional<std::string> FormatFloat(float f, std::string_view spec);
std::optional<std::string> FormatInt(int64_t i, std::string_view spec);

}  // namespace game
