/*
 * Runs one parameterized check over two tables of texts, those that convert to a 32-bit integer
 * and those that must be refused. Each row becomes a test of its own, named after the row, and the
 * parser's optional result is compared with the expected one. Decimal and hexadecimal texts share
 * the tables because their range rules differ.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/IntParse.h"

namespace tarvik {
namespace {

struct IntCase {
    const char* name;
    // A std::string keeps its length, so a text can hold a NUL byte and still be passed whole.
    std::string text;
    std::optional<std::int32_t> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const IntCase& c, std::ostream* os) {
    *os << c.name;
}

class CoreIntParse : public ::testing::TestWithParam<IntCase> {};

TEST_P(CoreIntParse, ConvertsOrRefuses) {
    const IntCase& c = GetParam();
    // Comparing optionals keeps a refusal apart from a converted 0.
    EXPECT_EQ(TryStrToInt(c.text), c.expected) << "text: '" << c.text << "'";
}

constexpr auto kFail = std::nullopt;

// Hex digits give the 32-bit pattern, so the top bit makes the value negative: $80000005 is
// 2147483653, less 4294967296 gives -2147483643. Leading zeros do not count towards the eight hex
// digits.
const IntCase kAccepted[] = {
    {"Zero", "0", 0},
    {"LeadingZeroIsDecimal", "012", 12},
    {"LeadingZeros", "007", 7},
    {"ManyLeadingZeros", "0000000000000000000000001", 1},
    {"Plus", "+1", 1},
    {"PlusMoreDigits", "+255", 255},
    {"Minus", "-1", -1},
    {"MinusZero", "-0", 0},
    {"LeadingBlanks", "   42", 42},
    {"BlankThenTwo", " 2", 2},
    {"MaxInt", "2147483647", 2147483647},
    {"MinInt", "-2147483648", INT32_MIN},
    {"ClWindowDecimal", "-2147483643", -2147483643},
    {"DollarHex", "$FF", 255},
    {"LowerXHex", "xff", 255},
    {"UpperXHex", "XfF", 255},
    {"ZeroLowerXHex", "0xFF", 255},
    {"ZeroUpperXHex", "0XFF", 255},
    {"HexSmall", "$2", 2},
    {"HexSmall0x", "0x2", 2},
    {"HexLowBits", "$102", 258},
    {"HexClWindow", "$80000005", -2147483643},
    {"HexAllOnes", "$FFFFFFFF", -1},
    {"HexMaxPositive", "0x7FFFFFFF", 2147483647},
    {"HexLeadingZerosFree", "$000000000FFFFFFFF", -1},
    {"HexZero", "$0", 0},
    {"BlanksBeforeHex", "  0x10", 16},
};
// The row's name becomes part of the test's name, so it must be unique within its table and use
// only letters and digits.
INSTANTIATE_TEST_SUITE_P(Accepted, CoreIntParse, ::testing::ValuesIn(kAccepted),
                         [](const auto& info) { return std::string(info.param.name); });

// Decimal stops at the signed range, so 4294967295 fails although $FFFFFFFF converts. Blanks are
// skipped only in front, and a sign cannot precede a hex prefix.
const IntCase kRefused[] = {
    {"Empty", "", kFail},
    {"BlanksOnly", "   ", kFail},
    {"TrailingBlank", "2 ", kFail},
    {"TabNotSkipped", "\t2", kFail},
    {"TrailingLetter", "1a", kFail},
    {"Letters", "abc", kFail},
    {"Words", "yes", kFail},
    {"SignAlone", "-", kFail},
    {"PlusAlone", "+", kFail},
    {"SignThenBlank", "- 1", kFail},
    {"PlusThenBlank", "+ 1", kFail},
    {"SignBeforeDollar", "+$2", kFail},
    {"MinusBeforeDollar", "-$FF", kFail},
    {"MinusBefore0x", "-0x10", kFail},
    {"DoubleSign", "--1", kFail},
    {"AboveMaxInt", "2147483648", kFail},
    {"BelowMinInt", "-2147483649", kFail},
    {"UnsignedMax", "4294967295", kFail},
    {"TenDigitsOverflowFirst", "9999999999", kFail},
    {"ThreeHundredDigits", std::string(300, '9'), kFail},
    {"DollarAlone", "$", kFail},
    {"XAlone", "x", kFail},
    {"ZeroXAlone", "0x", kFail},
    {"HexNineDigits", "$100000000", kFail},
    {"HexNineDigits0x", "0x123456789", kFail},
    {"HexBadDigit", "$FG", kFail},
    {"HexTrailingBlank", "$FF ", kFail},
    {"HexBlankAfterPrefix", "$ FF", kFail},
    {"DoublePrefix", "0x$1", kFail},
    {"DecimalPoint", "1.0", kFail},
    {"EmbeddedNul", std::string("1\0", 2), kFail},
    {"TrailingLf", "1\n", kFail},
    {"Delimiter", "[||]1", kFail},
};
INSTANTIATE_TEST_SUITE_P(Refused, CoreIntParse, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvik
