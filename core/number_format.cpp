/*
 * Reads and writes number texts without relying on the process-wide locale. The user's separator
 * is one shared, mutex-guarded value, taken from the environment at the first read if nobody has
 * set it. The user variants fetch it and pass it to FormatFixed and ParseDecimal, which otherwise
 * work with a point. Parsing rewrites the text into the form from_chars takes, and what does not
 * fit gives an empty optional.
 */
#include "core/number_format.h"

#include <langinfo.h>
#include <locale.h>

#include <charconv>
#include <cmath>
#include <mutex>
#include <system_error>

namespace tess {

namespace {

// Held for each access to g_separator. Readers get a copy, so no reference to the string outlives
// the lock.
std::mutex g_separatorMutex;
std::optional<std::string> g_separator;  // unset: the environment's

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string UserNumberFormat::DecimalSeparator() {
  std::lock_guard lock(g_separatorMutex);
  // Runs under the lock, so SeparatorFromEnvironment must not call back into DecimalSeparator:
  // std::mutex is not recursive. The result is kept, and a later change of the environment shows
  // only after ResetToEnvironment.
  if (!g_separator) g_separator = SeparatorFromEnvironment();
  return *g_separator;
}

void UserNumberFormat::SetDecimalSeparator(std::string_view separator) {
  std::lock_guard lock(g_separatorMutex);
  // An empty separator is stored as a point, so DecimalSeparator never returns an empty text.
  g_separator = separator.empty() ? std::string(".") : std::string(separator);
}

void UserNumberFormat::ResetToEnvironment() {
  std::lock_guard lock(g_separatorMutex);
  g_separator.reset();
}

std::string UserNumberFormat::SeparatorFromEnvironment() {
  // newlocale with "" resolves LC_ALL, then LC_NUMERIC, then LANG, without
  // touching the process-wide locale.
  locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (loc == static_cast<locale_t>(nullptr)) return ".";
  std::string separator;
  // The text belongs to loc, so it is copied before freelocale releases it.
  if (const char* radix = nl_langinfo_l(RADIXCHAR, loc)) separator = radix;
  freelocale(loc);
  return separator.empty() ? std::string(".") : separator;
}

// Reading the old value resolves an unset separator, so after the scope it is set explicitly and
// no longer unset. Nested scopes must end in reverse order.
UserNumberFormat::Scoped::Scoped(std::string_view separator)
    : saved_(UserNumberFormat::DecimalSeparator()) {
  UserNumberFormat::SetDecimalSeparator(separator);
}

UserNumberFormat::Scoped::~Scoped() { UserNumberFormat::SetDecimalSeparator(saved_); }

std::optional<int64_t> RoundHalfEven(double value) {
  // NaN would pass both range comparisons below, and casting it to an integer is undefined.
  if (!std::isfinite(value)) return std::nullopt;
  double r = std::nearbyint(value);  // the default rounding mode: halves to even
  // 2^63 is exactly representable; everything below it converts safely.
  if (r >= 9223372036854775808.0 || r < -9223372036854775808.0) return std::nullopt;
  return static_cast<int64_t>(r);
}

std::string FormatFixed(double value, int decimals, std::string_view separator) {
  // The largest double has 309 digits before the point, which leaves room for some 90 decimals. A
  // text that does not fit comes back empty.
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return {};
  std::string text(buf, end);
  if (separator != ".") {
    if (auto dot = text.find('.'); dot != std::string::npos) text.replace(dot, 1, separator);
  }
  return text;
}

std::string FormatUserFixed(double value, int decimals) {
  return FormatFixed(value, decimals, UserNumberFormat::DecimalSeparator());
}

// Takes the general form when it has no exponent, else writes fixed digits and trims them.
// 0.000012 first reads "1.2e-05"; its exponent -5 asks for 14 + 5 = 19 decimals, and trimming
// leaves "0.000012".
std::string FormatGeneral(double value) {
  if (!std::isfinite(value) || value == 0) return "0";  // also for -0
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  if (ec != std::errc()) return "0";
  std::string text(buf, end);
  if (text.find('e') == std::string::npos) return text;
  // Transcoder options and list texts never take an exponent: write the same
  // 15 significant digits in fixed form.
  int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
  int decimals = exponent >= 14 ? 0 : 14 - exponent;
  auto fixed = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  if (fixed.ec != std::errc()) return "0";
  text.assign(buf, fixed.ptr);
  // Zeros are trimmed only behind a point; without this test 1e15 would lose the zeros of its
  // whole part.
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = "0";
  return text;
}

// Copies the text into normal piece by piece, with a point for the separator: " -1,5e2 " read with
// a comma becomes "-1.5e2", hence -150.
std::optional<double> ParseDecimal(std::string_view text, std::string_view separator) {
  text = TrimBlanks(text);
  if (separator.empty()) separator = ".";
  std::string normal;  // sign, digits, '.', exponent: what from_chars reads
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    // A plus sign is passed over without being copied, because from_chars refuses a leading one.
    if (text[i] == '-') normal += '-';
    ++i;
  }
  size_t digits = 0;
  bool point = false;
  while (i < text.size()) {
    if (IsDigit(text[i])) {
      normal += text[i++];
      ++digits;
    } else if (!point && text.substr(i, separator.size()) == separator) {
      normal += '.';
      point = true;
      i += separator.size();
    } else {
      break;
    }
  }
  // Refuses an empty text, a lone sign and a lone separator, while ".5" and "5." each have a digit
  // and pass.
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    normal += 'e';
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) normal += text[i++];
    size_t expDigits = 0;
    while (i < text.size() && IsDigit(text[i])) {
      normal += text[i++];
      ++expDigits;
    }
    if (expDigits == 0) return std::nullopt;
  }
  // Whatever stopped the loops is left over here: with a comma as separator, "1.5" stops at the
  // point and is refused.
  if (i != text.size()) return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
  // A value beyond a double's range, such as "1e999", is reported in ec and also gives an empty
  // result.
  if (ec != std::errc() || end != normal.data() + normal.size()) return std::nullopt;
  return value;
}

std::optional<double> ParseUserDecimal(std::string_view text) {
  return ParseDecimal(text, UserNumberFormat::DecimalSeparator());
}

std::optional<int32_t> ParseInt32(std::string_view text) {
  text = TrimBlanks(text);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // from_chars reads a minus itself, so without this test "+-5" would pass as -5 once the plus
    // is gone.
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  int32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace tess
