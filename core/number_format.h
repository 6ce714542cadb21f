// Number texts.
//
// Two kinds of number text exist in the program, and they must never be
// mixed up:
//  - texts written into files and option strings (settings, catalogue,
//    transcoder options) always use a point as decimal separator;
//  - texts shown to or typed by the user (size texts, time edits) use the
//    user's decimal separator, and only that: group separators are not
//    accepted, so under a comma locale "1.5" is not a number.
//
// Nothing here goes through the C library's locale (printf/strtod), because
// Qt resets LC_NUMERIC to "C" at start-up and worker threads must not depend
// on global locale state. The user's separator is held by UserNumberFormat,
// which the window code sets once at start-up from the system locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tess {

class UserNumberFormat {
 public:
  // The user's decimal separator (one or more bytes of UTF-8; "." or ","
  // in practice). Until set, it is the one of the environment's locale.
  static std::string DecimalSeparator();
  static void SetDecimalSeparator(std::string_view separator);
  // Forgets a separator set before: the next read takes the environment's.
  static void ResetToEnvironment();

  // LC_NUMERIC's decimal separator as the environment (LC_ALL, LC_NUMERIC,
  // LANG) names it; "." when that locale is unknown or not installed.
  static std::string SeparatorFromEnvironment();

  // Restores the previous separator when it goes out of scope (tests).
  class Scoped {
   public:
    explicit Scoped(std::string_view separator);
    ~Scoped();
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

   private:
    std::string saved_;
  };
};

// Round to the nearest integer, halves to the even neighbour (0.5 -> 0,
// 1.5 -> 2, 2.5 -> 2). Empty when the value is not finite or does not fit.
std::optional<int64_t> RoundHalfEven(double value);

// Fixed-point text with `decimals` digits after the separator.
std::string FormatFixed(double value, int decimals, std::string_view separator = ".");
std::string FormatUserFixed(double value, int decimals);

// General text with a point: at most 15 significant digits, no trailing
// zeros, no point when whole, never an exponent (0.01, 4, 100, 29.97).
std::string FormatGeneral(double value);

// A decimal number: optional blanks, optional sign, digits with at most one
// separator, optional exponent (e/E, optional sign, digits), optional
// blanks. Nothing else; no "inf"/"nan"; no group separators.
std::optional<double> ParseDecimal(std::string_view text, std::string_view separator = ".");
std::optional<double> ParseUserDecimal(std::string_view text);

// A 32-bit signed decimal integer: optional sign and digits, blanks around
// allowed. Empty when it is no number or out of range.
std::optional<int32_t> ParseInt32(std::string_view text);

}  // namespace tess
