/*
 * Checks rounding, number texts and parsing, with a fixed decimal point for the helpers and a user
 * separator for the user-facing ones. Most tests run a table of inputs, where an empty optional
 * stands for refused input. The C locale, the environment and the separator in UserNumberFormat
 * are shared by the whole process, so the tests that change them put them back or reset them.
 */
#include "core/number_format.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace tess {
namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  // The old value is copied before setenv, which may invalidate the pointer from getenv. The name
  // is kept as a pointer only, so it must outlive the object; literals do.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) saved_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (saved_) setenv(name_, saved_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  // Empty means the variable did not exist, which differs from one set to "": the destructor then
  // unsets it.
  std::optional<std::string> saved_;
};

// 1e15 + 0.5 is an exact double, so it is a true half and goes down to the even number. 1e19
// exceeds the 64-bit range of about 9.22e18 and gives no value, as do infinity and NaN.
TEST(NumberFormat, RoundsHalvesToEven) {
  struct Case { double in; std::optional<int64_t> out; };
  const Case cases[] = {
      {0.5, 0},   {1.5, 2},   {2.5, 2},   {3.5, 4},   {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
      {2.4999, 2}, {2.5001, 3}, {1e15 + 0.5, 1000000000000000}, {-7.0, -7},
      {1e19, std::nullopt}, {-1e19, std::nullopt},
      {std::numeric_limits<double>::infinity(), std::nullopt},
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
}

// 0.1 + 0.2 is stored as 0.30000000000000004, so "0.3" shows that the digits are limited. Small
// and large values are written out in full, and negative zero loses its sign.
TEST(NumberFormat, GeneralTextHasPointNoTrailingZerosNoExponent) {
  struct Case { double in; const char* out; };
  const Case cases[] = {
      {0.01, "0.01"}, {4, "4"}, {100, "100"}, {29.97, "29.97"}, {23.976, "23.976"},
      {-0.001, "-0.001"}, {0.1 + 0.2, "0.3"}, {60.0, "60"}, {1.5, "1.5"},
      {1e-7, "0.0000001"}, {1e20, "100000000000000000000"}, {-0.0, "0"}, {1.5e-20, "0.000000000000000000015"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatGeneral(c.in), c.out) << c.in;
}

// "inf", "nan" and "0x10" are forms that strtod would accept, so they guard against a plain call
// to it. Overflow such as "1e999" gives no value rather than infinity.
TEST(NumberFormat, ParsesOnlyTheGivenDecimalSeparator) {
  struct Case { const char* text; const char* sep; std::optional<double> out; };
  const Case cases[] = {
      {"1.5", ".", 1.5},      {"1,5", ".", std::nullopt}, {"1,5", ",", 1.5},
      {"1.5", ",", std::nullopt},  // a group separator is no number
      {"1.000,5", ",", std::nullopt}, {"1,000.5", ".", std::nullopt},
      {"  2  ", ".", 2.0},    {"+3", ".", 3.0},   {"-0.25", ".", -0.25},
      {"5.", ".", 5.0},       {".5", ".", 0.5},   {"1e3", ".", 1000.0}, {"2,5E-1", ",", 0.25},
      {"", ".", std::nullopt},   {"-", ".", std::nullopt}, {".", ".", std::nullopt},
      {"1 5", ".", std::nullopt}, {"1.2.3", ".", std::nullopt}, {"1e", ".", std::nullopt},
      {"inf", ".", std::nullopt}, {"nan", ".", std::nullopt}, {"0x10", ".", std::nullopt},
      {"1e999", ".", std::nullopt}, {"12abc", ".", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseDecimal(c.text, c.sep), c.out) << '"' << c.text << "\" with " << c.sep;
}

// One past either end is the point to watch: 2147483648 must be refused, not wrapped to a negative
// number. Blanks around the digits are allowed.
TEST(NumberFormat, ParsesInt32Strictly) {
  struct Case { const char* text; std::optional<int32_t> out; };
  const Case cases[] = {
      {"0", 0},  {"01", 1}, {"-1", -1}, {"+7", 7}, {" 29970 ", 29970},
      {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt}, {"", std::nullopt}, {"1.0", std::nullopt},
      {"12a", std::nullopt}, {"+-1", std::nullopt}, {"0x10", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseInt32(c.text), c.out) << '"' << c.text << '"';
}

// Qt may leave the C library's numeric locale at the user's; the point
// helpers must not follow it.
TEST(NumberFormat, PointHelpersIgnoreTheCLocale) {
  // Without the comma locale the checks below would pass without proving anything, so its absence
  // ends the test.
  ASSERT_NE(setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "de_DE.UTF-8 is not installed";
  EXPECT_EQ(FormatGeneral(29.97), "29.97");
  EXPECT_EQ(FormatFixed(8.46, 1), "8.5");
  EXPECT_EQ(ParseDecimal("0.01"), 0.01);
  EXPECT_EQ(ParseDecimal("0,01"), std::nullopt);
  setlocale(LC_NUMERIC, "C");
}

TEST(NumberFormat, UserSeparatorComesFromTheEnvironmentUntilSet) {
  ScopedEnv lcAll("LC_ALL", "de_DE.UTF-8");
  EXPECT_EQ(UserNumberFormat::SeparatorFromEnvironment(), ",");
  UserNumberFormat::ResetToEnvironment();
  EXPECT_EQ(UserNumberFormat::DecimalSeparator(), ",");
  EXPECT_EQ(ParseUserDecimal("1,5"), 1.5);
  EXPECT_EQ(ParseUserDecimal("1.5"), std::nullopt);
  EXPECT_EQ(FormatUserFixed(1.25, 2), "1,25");

  // From here the set separator wins, although LC_ALL still names the German locale.
  UserNumberFormat::SetDecimalSeparator(".");  // what the windows do at start-up
  EXPECT_EQ(FormatUserFixed(1.25, 2), "1.25");
  UserNumberFormat::ResetToEnvironment();
}

TEST(NumberFormat, EnvironmentLocaleFallsBackToPoint) {
  struct Case { const char* lcAll; const char* lcNumeric; const char* lang; const char* sep; };
  const Case cases[] = {
      {"C", "", "", "."},
      {"", "de_DE.UTF-8", "C", ","},    // LC_NUMERIC before LANG
      {"", "", "de_DE.UTF-8", ","},
      {"C", "de_DE.UTF-8", "", "."},    // LC_ALL before everything
      {"xx_YY.UTF-8", "", "", "."},     // not installed
  };
  for (const Case& c : cases) {
    // All three are set in each round, so the machine's own settings cannot decide a row. An empty
    // value counts as not set: with LC_ALL empty, LC_NUMERIC is used.
    ScopedEnv a("LC_ALL", c.lcAll), n("LC_NUMERIC", c.lcNumeric), l("LANG", c.lang);
    EXPECT_EQ(UserNumberFormat::SeparatorFromEnvironment(), c.sep)
        << c.lcAll << " / " << c.lcNumeric << " / " << c.lang;
  }
}

}  // namespace
}  // namespace tess
