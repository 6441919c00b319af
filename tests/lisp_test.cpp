#include <sstream>
#include <tuple>

#include "desk.h"
#include "standin/addon/entry.h"

namespace standin {
namespace {

// As the store reads its file, which keeps a number that no real holds.
Value read_kept(const std::string& text) {
  std::istringstream input(text);
  SourceText source;
  return read_only_datum(input, "n.lisp", Reader::whole, &source).value();
}

// A number prints as it was read, and is the number that it spells: one of another spelling is
// equal to it, so that a change to the same number changes nothing, but one that is held only as a
// near real is equal only to its own spelling, and an integer is no real.
TEST(Lisp, ANumberPrintsAsItWasReadAndIsTheNumberThatItSpells) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"1.10", "1.1", true},
      {"-0.0", "0.0", true},
      {"+5", "5", true},
      {"1e3", "1000.0", true},
      {"5", "5.0", false},
      {"18446744073709551615", "18446744073709551615", true},
      {"18446744073709551615", "18446744073709551616", false},
      {"123456789012345678901234567890", "1.2345678901234568e+29", false},
      {"1e400", "1e400", true},
      {"1e400", "1e401", false},
  };
  for (const auto& [one, other, equal] : cases) {
    SCOPED_TRACE(std::string(one) + " " + other);
    const Value number = read_kept(one);
    EXPECT_EQ(print(number), one);
    EXPECT_EQ(number == read_kept(other), equal);
    EXPECT_EQ(read_kept(other) == number, equal);
  }
  EXPECT_EQ(read_kept("-9223372036854775809").number(), -9223372036854775808.0);
  EXPECT_EQ(read_kept("1e400").number(), std::nullopt);
}

// A number holds its spelling only where the printer would write it otherwise, so that the plain
// numbers that fill a model cost nothing for it, whichever sign, zeros, digits or exponent the
// others show.
TEST(Lisp, ANumberKeepsItsSpellingOnlyWhereThePrinterWouldWriteItOtherwise) {
  std::vector<std::string> tokens;
  for (const char* other :
       {"0", "-0", "+0", "7", "-7", "+7", "007", "-007", "1e3", "1E3", "1e+20", "1.5e-7", ".5",
        "-.5", "9223372036854775807", "-9223372036854775808", "9223372036854775808"})
    tokens.emplace_back(other);
  for (const char* whole : {"0", "1", "10", "100", "12345", "99999", "100000", "123456789012345",
                            "1234567890123456", "01"}) {
    for (const char* fraction : {"0", "00", "5", "50", "05", "005", "0005", "25", "3333333333333",
                                 "33333333333333", "333333333333333"}) {
      for (const char* sign : {"", "-"})
        tokens.push_back(std::string(sign) + whole + "." + fraction);
    }
  }
  for (const std::string& token : tokens) {
    SCOPED_TRACE(token);
    const Value number = read_kept(token);
    ASSERT_TRUE(number.number());
    EXPECT_EQ(print(number), token);
    EXPECT_EQ(number.spelling() != nullptr, print_plain(number) != token);
  }
}

// An entry's label is of its values, whatever their spelling, so that it is the label that a model
// saved before numbers kept their spelling holds for the same entry, and that model still shares
// its contents with a new load, and may store the part back.
TEST(Lisp, AnEntrysLabelIsOfItsValuesAsTheyWerePrintedBefore) {
  const std::pair<const char*, const char*> cases[] = {
      {"6.60", "6.6"}, {"-0.0", "0.0"}, {"+5", "5"}, {"1e3", "1000.0"}, {"-8.0", "-8.0"}};
  for (const auto& [spelled, printed] : cases) {
    SCOPED_TRACE(spelled);
    const auto entry = [](const std::string& number) {
      return read_kept("(part \"clamp\" (hole \"h\" :diameter " + number + "))");
    };
    EXPECT_EQ(print_plain(entry(spelled)), print(entry(printed)));
    EXPECT_EQ(Entry::label_of("firma/clamp", entry(spelled)),
              Entry::label_of("firma/clamp", entry(printed)));
  }
  EXPECT_EQ(print_plain(read_kept("(1e400 18446744073709551615)")),
            "(1e400 18446744073709551616.0)");
}

}  // namespace
}  // namespace standin
