/*
 * Turns floats and integers into text by way of DecimalDigits, so that rounding and layout work on
 * decimal characters and not on binary fractions. FormatFloat and FormatInt build that form and
 * hand it to FormatDecimal, which sends a letter specifier to the matching layout helper and other
 * text to FormatCustom. Fixed, Scientific, General and FormatCustom each round their own copy of
 * the digits first and only then read the sign, the point position and the digits, because a carry
 * can move the point and a value rounded to zero loses its sign. A nullopt from any step goes back
 * to the caller unchanged.
 */
#include "game/ui/invariant_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace game {

namespace {

// FromFloat converts to this many digits and the general format uses the same number by default,
// so that default never rounds a second time.
constexpr int kFloatDigits = 7;

std::string SpecialText(DecimalDigits::Special s) {
  switch (s) {
    case DecimalDigits::Special::NaN: return "NaN";
    case DecimalDigits::Special::PositiveInfinity: return "Infinity";
    case DecimalDigits::Special::NegativeInfinity: return "-Infinity";
    default: return {};
  }
}

// Restores the rule that digits has no trailing zeros. pointPos keeps the magnitude: "1200" with
// pointPos 4 becomes "12" with pointPos 4, still 1200.
void TrimTrailingZeros(DecimalDigits& d) {
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) {
    d.pointPos = 0;
    d.negative = false;  // no "-0" anywhere
  }
}

// Keeps the first `keep` digits, rounding half away from zero on the next.
void RoundAt(DecimalDigits& d, int keep) {
  // Nothing to cut; places past the end are zeros that DigitAt supplies later.
  if (keep >= static_cast<int>(d.digits.size())) return;
  // The cut lies left of the first digit by at least one zero, so the value is under half a unit:
  // 0.004 to one decimal has pointPos -2 and keep -1.
  if (keep < 0) {
    d.digits.clear();
    TrimTrailingZeros(d);
    return;
  }
  // keep can be 0, and then the first digit alone decides: 0.6 to no decimals turns "6" with
  // pointPos 0 into "1" with pointPos 1.
  bool up = d.digits[static_cast<size_t>(keep)] >= '5';
  d.digits.resize(static_cast<size_t>(keep));
  if (up) {
    // The carry runs left over nines. 9.96 to one decimal keeps "99", which becomes "00", then
    // "100" with pointPos 2, and reads 10.0.
    int i = keep - 1;
    while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9') d.digits[static_cast<size_t>(i--)] = '0';
    if (i >= 0) {
      ++d.digits[static_cast<size_t>(i)];
    } else {
      d.digits.insert(d.digits.begin(), '1');
      ++d.pointPos;
    }
  }
  TrimTrailingZeros(d);
}

// A negative i gives '0' too: these are the zeros between the point and the first digit of a small
// value.
char DigitAt(const DecimalDigits& d, int i) {  // i-th digit, '0' past the end
  return i >= 0 && i < static_cast<int>(d.digits.size()) ? d.digits[static_cast<size_t>(i)] : '0';
}

// Integer part written with at least `minDigits` digits, grouped when asked.
std::string IntegerPart(const DecimalDigits& d, int minDigits, bool groups) {
  std::string s;
  // With pointPos at 0 or below no digit is added here, so for 0.5 a minDigits of 1 yields "0" and
  // a minDigits of 0 yields an empty string.
  for (int i = 0; i < d.pointPos; ++i) s.push_back(DigitAt(d, i));
  if (static_cast<int>(s.size()) < minDigits) s.insert(0, static_cast<size_t>(minDigits) - s.size(), '0');
  if (!groups || s.size() <= 3) return s;
  std::string g;
  // The first group takes the remainder, so 1234567 has lead 1 and becomes 1,234,567. A remainder
  // of 0 means a full group, or the text would start with a comma.
  size_t lead = s.size() % 3 == 0 ? 3 : s.size() % 3;
  g.append(s, 0, lead);
  for (size_t i = lead; i < s.size(); i += 3) {
    g.push_back(',');
    g.append(s, i, 3);
  }
  return g;
}

std::string FractionPart(const DecimalDigits& d, int decimals) {
  std::string s;
  // 0.05 has digits "5" and pointPos -1, so two decimals read indexes -1 and 0 and give "05".
  for (int i = 0; i < decimals; ++i) s.push_back(DigitAt(d, d.pointPos + i));
  return s;
}

std::string Fixed(DecimalDigits d, int decimals, bool groups) {
  if (d.special != DecimalDigits::Special::None) return SpecialText(d.special);
  // The sign is read after this: -0.001 to two decimals becomes zero and prints 0.00.
  d.RoundToDecimals(decimals);
  std::string s = d.negative ? "-" : "";
  s += IntegerPart(d, 1, groups);
  if (decimals > 0) {
    s.push_back('.');
    s += FractionPart(d, decimals);
  }
  return s;
}

std::string ExponentText(int e, int minDigits) {
  std::string digits = std::to_string(std::abs(e));
  if (static_cast<int>(digits.size()) < minDigits) digits.insert(0, static_cast<size_t>(minDigits) - digits.size(), '0');
  return std::string(e < 0 ? "-" : "+") + digits;
}

std::string Scientific(DecimalDigits d, int decimals, bool trimZeros, int exponentDigits, char e) {
  if (d.special != DecimalDigits::Special::None) return SpecialText(d.special);
  // One digit stands before the point, hence the extra one. Rounding precedes the exponent because
  // 9.96 with one decimal carries to 1.0 and raises the exponent from 0 to 1.
  d.RoundToSignificant(decimals + 1);
  std::string s = d.negative ? "-" : "";
  s.push_back(DigitAt(d, 0));
  int shown = trimZeros ? std::max(0, static_cast<int>(d.digits.size()) - 1) : decimals;
  if (shown > 0) {
    s.push_back('.');
    for (int i = 1; i <= shown; ++i) s.push_back(DigitAt(d, i));
  }
  // Zero has pointPos 0, which would otherwise show as exponent -1.
  int exponent = d.IsZero() ? 0 : d.pointPos - 1;
  return s + e + ExponentText(exponent, exponentDigits);
}

std::string General(DecimalDigits d, int significant) {
  if (d.special != DecimalDigits::Special::None) return SpecialText(d.special);
  d.RoundToSignificant(significant);
  if (d.IsZero()) return "0";
  int exponent = d.pointPos - 1;
  // Decided on the rounded value. With seven digits, 1234567 has exponent 6 and stays plain while
  // 1e7 has 7 and becomes 1E+07; 0.00001 has exponent -5 and still stays plain.
  if (exponent >= significant || exponent < -5) return Scientific(d, significant - 1, true, 2, 'E');
  std::string s = d.negative ? "-" : "";
  s += IntegerPart(d, 1, false);
  // Negative when an integer ends in zeros that digits does not hold: 1200 gives 2 - 4, and no
  // point is written.
  int decimals = static_cast<int>(d.digits.size()) - d.pointPos;
  if (decimals > 0) {
    s.push_back('.');
    s += FractionPart(d, decimals);
  }
  return s;
}

struct Spec {
  char letter = 0;
  int precision = -1;  // -1: the specifier's default
};

// A standard specifier: one letter, then at most two digits.
std::optional<Spec> ParseStandard(std::string_view spec) {
  if (spec.empty() || !std::isalpha(static_cast<unsigned char>(spec[0])) || spec.size() > 3) return std::nullopt;
  Spec s{spec[0], -1};
  if (spec.size() > 1) {
    int p = 0;
    auto [end, ec] = std::from_chars(spec.data() + 1, spec.data() + spec.size(), p);
    // from_chars stops at the first character it can't use, so the check on end is what turns down
    // "F1x".
    if (ec != std::errc() || end != spec.data() + spec.size()) return std::nullopt;
    s.precision = p;
  }
  return s;
}

std::optional<std::string> FormatCustom(DecimalDigits d, std::string_view pattern);

std::optional<std::string> FormatDecimal(const DecimalDigits& d, std::string_view spec, bool isInteger,
                                         int64_t integerValue) {
  // An int64_t has at most 19 digits, so 1000 keeps integers from being rounded or put in exponent
  // form.
  if (spec.empty()) return isInteger ? General(d, 1000) : General(d, kFloatDigits);
  std::optional<Spec> s = ParseStandard(spec);
  if (!s) return FormatCustom(d, spec);
  char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(s->letter)));
  switch (upper) {
    case 'F': return Fixed(d, s->precision < 0 ? 2 : s->precision, false);
    case 'N': return Fixed(d, s->precision < 0 ? 2 : s->precision, true);
    case 'E': return Scientific(d, s->precision < 0 ? 6 : s->precision, false, 3, s->letter);
    case 'G': {
      // Here a precision of 0 means the default, whereas F, N, E and P take 0 as no decimals.
      int digits = s->precision > 0 ? s->precision : (isInteger ? 1000 : kFloatDigits);
      std::string g = General(d, digits);
      if (s->letter == 'g') std::replace(g.begin(), g.end(), 'E', 'e');
      return g;
    }
    case 'P': {
      if (d.special != DecimalDigits::Special::None) return SpecialText(d.special);
      DecimalDigits p = d;
      // Moving the point multiplies by 100 exactly: 0.1234 goes from pointPos 0 to 2 and reads
      // 12.34 %. Zero must keep pointPos 0, or IntegerPart would write "00".
      if (!p.IsZero()) p.pointPos += 2;
      return Fixed(p, s->precision < 0 ? 2 : s->precision, true) + " %";
    }
    case 'D': {
      if (!isInteger) return std::nullopt;
      // IntegerPart puts back the trailing zeros that FromInteger trimmed. The sign is not counted
      // in the minimum, so -7 with D3 gives -007.
      std::string body = IntegerPart(d, std::max(1, s->precision), false);
      return (d.negative ? "-" : "") + body;
    }
    case 'X': {
      if (!isInteger) return std::nullopt;
      // Negative values show their 32-bit pattern when they fit in 32 bits.
      uint64_t bits = integerValue < 0 && integerValue >= INT32_MIN
                          ? static_cast<uint32_t>(static_cast<int32_t>(integerValue))
                          : static_cast<uint64_t>(integerValue);
      // For -1 bits is now FFFFFFFF; without the step through uint32_t it would print sixteen F
      // digits.
      char buf[32];
      auto [end, ec] = std::to_chars(buf, buf + sizeof buf, bits, 16);
      std::string hex(buf, end);
      if (s->letter == 'X') std::transform(hex.begin(), hex.end(), hex.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
      if (s->precision > static_cast<int>(hex.size())) hex.insert(0, static_cast<size_t>(s->precision) - hex.size(), '0');
      return hex;
    }
    default: return std::nullopt;
  }
}

// Custom patterns: the placeholders form one run ('0' a digit always shown,
// '#' a digit shown when significant, '.' the point, ',' between integer
// placeholders turns on groups, '%' scales by 100); text before the run is
// a prefix, text after it a suffix. Quoted text and "\x" are literal.
std::optional<std::string> FormatCustom(DecimalDigits d, std::string_view pattern) {
  // The loop only gathers counts, flags and literal text; the number is written after it, once the
  // whole pattern is known to be usable.
  std::string prefix, suffix;
  int intZeros = 0, fracZeros = 0, fracAll = 0;
  bool inFraction = false, groups = false, percent = false, anyPlaceholder = false, runEnded = false;
  int lastIntPlaceholderComma = 0;  // commas seen since the last integer placeholder
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    std::string literal;
    bool isLiteral = false;
    if (c == '\'' || c == '"') {
      size_t close = pattern.find(c, i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      literal = std::string(pattern.substr(i + 1, close - i - 1));
      i = close;
      isLiteral = true;
    } else if (c == '\\') {
      if (i + 1 >= pattern.size()) return std::nullopt;
      literal = std::string(1, pattern[++i]);
      isLiteral = true;
    } else if (c == '0' || c == '#') {
      if (runEnded) return std::nullopt;  // placeholders split by text: not supported
      anyPlaceholder = true;
      if (inFraction) {
        ++fracAll;
        // A '0' also makes the places before it obligatory: ".#0" always shows two decimals, ".0#"
        // at least one.
        if (c == '0') fracZeros = fracAll;
      } else {
        // A comma takes effect only when another integer placeholder follows, so one at the end of
        // the integer part is dropped.
        if (lastIntPlaceholderComma > 0) groups = true;
        lastIntPlaceholderComma = 0;
        // From the first '0' on each placeholder counts: "0##" shows at least three digits,
        // "#,##0" at least one.
        if (c == '0' || intZeros > 0) ++intZeros;
      }
      continue;
    } else if (c == '.' && anyPlaceholder && !runEnded && !inFraction) {
      inFraction = true;
      continue;
    } else if (c == '.' && !anyPlaceholder && i + 1 < pattern.size() && (pattern[i + 1] == '0' || pattern[i + 1] == '#')) {
      anyPlaceholder = true;
      inFraction = true;
      continue;
    } else if (c == ',' && anyPlaceholder && !inFraction && !runEnded) {
      ++lastIntPlaceholderComma;
      continue;
    } else {
      // Quoted and escaped text took an earlier branch, so a '%' in it is printed without scaling
      // the value.
      if (c == '%') percent = true;
      literal = std::string(1, c);
      isLiteral = true;
    }
    if (isLiteral) {
      if (anyPlaceholder) {
        runEnded = true;
        suffix += literal;
      } else {
        prefix += literal;
      }
    }
  }
  if (!anyPlaceholder) return std::nullopt;
  // Tested after the scan, so an unusable pattern gives nullopt even for NaN. Prefix and suffix
  // are left out.
  if (d.special != DecimalDigits::Special::None) return SpecialText(d.special);
  if (percent && !d.IsZero()) d.pointPos += 2;
  d.RoundToDecimals(fracAll);
  // The sign goes before the prefix: -5 with "(0)" gives -(5).
  std::string s = d.negative ? "-" : "";
  s += prefix;
  std::string whole = IntegerPart(d, intZeros, groups);
  s += whole;
  std::string frac = FractionPart(d, fracAll);
  while (static_cast<int>(frac.size()) > fracZeros && frac.back() == '0') frac.pop_back();
  if (!frac.empty()) {
    s.push_back('.');
    s += frac;
  }
  // "#" on zero has written no digit so far, while 0.5 with "#.#" has a fraction and stays .5.
  if (whole.empty() && frac.empty()) s += "0";
  return s + suffix;
}

}  // namespace

DecimalDigits DecimalDigits::FromFloat(float f) {
  DecimalDigits d;
  if (std::isnan(f)) {
    d.special = Special::NaN;
    return d;
  }
  if (std::isinf(f)) {
    d.special = f > 0 ? Special::PositiveInfinity : Special::NegativeInfinity;
    return d;
  }
  d.negative = std::signbit(f);
  if (f == 0) {
    d.negative = false;
    return d;
  }
  char buf[48];
  // Rounding to seven digits happens here: 2.675f, slightly below 2.675 in binary, is written as
  // 2.675000e+00 and ends as "2675".
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(f), std::chars_format::scientific, kFloatDigits - 1);
  std::string_view s(buf, static_cast<size_t>(end - buf));  // d.dddddde+XX
  size_t e = s.find('e');
  for (size_t i = 0; i < e; ++i)
    if (s[i] != '.') d.digits.push_back(s[i]);
  int exponent = 0;
  std::string_view ex = s.substr(e + 1);
  // from_chars accepts a leading '-' but not a '+'.
  if (!ex.empty() && ex[0] == '+') ex.remove_prefix(1);
  std::from_chars(ex.data(), ex.data() + ex.size(), exponent);
  // Scientific form has one digit before the point and DecimalDigits has none, hence the 1: 1234.5
  // has exponent 3 and gets pointPos 4.
  d.pointPos = exponent + 1;
  TrimTrailingZeros(d);
  return d;
}

DecimalDigits DecimalDigits::FromInteger(int64_t i) {
  DecimalDigits d;
  d.negative = i < 0;
  // Negating in unsigned arithmetic also works for INT64_MIN, whose magnitude does not fit in
  // int64_t.
  uint64_t magnitude = i < 0 ? 0 - static_cast<uint64_t>(i) : static_cast<uint64_t>(i);
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, magnitude);
  d.digits.assign(buf, end);
  // Must come before the trim, which shortens digits but not the number's magnitude.
  d.pointPos = static_cast<int>(d.digits.size());
  TrimTrailingZeros(d);
  return d;
}

// pointPos digits precede the point, so 2.675 to two decimals keeps 1 + 2 digits of "2675" and the
// 5 rounds it to 2.68.
void DecimalDigits::RoundToDecimals(int decimals) { RoundAt(*this, pointPos + decimals); }
void DecimalDigits::RoundToSignificant(int count) { RoundAt(*this, count); }

std::string FormatGeneral(float f) { return General(DecimalDigits::FromFloat(f), kFloatDigits); }

std::string FormatInteger(int64_t i) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, i);
  return std::string(buf, end);
}

std::optional<std::string> FormatFloat(float f, std::string_view spec) {
  // The 0 is never read: the one case that uses integerValue returns nullopt for floats first.
  return FormatDecimal(DecimalDigits::FromFloat(f), spec, false, 0);
}

std::optional<std::string> FormatInt(int64_t i, std::string_view spec) {
  return FormatDecimal(DecimalDigits::FromInteger(i), spec, true, i);
}

}  // namespace game
