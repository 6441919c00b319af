// The host's Lisp environment as the module finds it when it is loaded, and the system's tables
// and platform.
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

#include "addon/library.h"
#include "addon/variables.h"
#include "host/runtime.h"
#include "host/system.h"
#include "suite.h"

// Checks the services that a host gives the module: constant data, packages, symbols, procedures,
// logical tables, persistent records and the platform. The tests share one fixture, which hands
// them the module's own runtime, and they reach the tables, favorites and records through the same
// module object. For constant data, the tests load the host's block and damaged copies of it, then
// blocks that a small builder assembles byte by byte, so that one property at a time can be wrong
// while the checksums still fit. Within a test the order of calls matters, since later
// expectations rest on what earlier calls stored.
CATALOG_CONFORMANCE_FILE(runtime_test)

namespace catalog::conformance {
namespace {

// Inside this class and the tests built on it, the plain name Runtime means the fixture, so the
// host's class has to be written catalog::Runtime.
class Runtime : public HostCase {
 protected:
  catalog::Runtime& runtime = module.runtime;
};

TEST_F(Runtime, TheModulesConstantDataLoadsAndUsesItsPackages) {
  // Loading runs the load-time forms and returns the remaining items. The later checks in this
  // test need the packages as those forms leave them, so this call has to come first.
  const List items = runtime.set_VV_data(host->constant_data());
  // An assertion that ends the test, because front() on an empty list is undefined.
  ASSERT_FALSE(items.empty()) << "set_VV_data gives the items that are no load-time forms";
  const std::optional<double> pi = runtime.string_to_object(items.front().text_or_empty()).number();
  ASSERT_TRUE(pi) << "the item left is \"#.PI\", which string_to_object reads as a number";
  EXPECT_NEAR(*pi, std::numbers::pi, 1e-12);
  EXPECT_EQ(runtime.string_to_object(" "), Value()) << "string_to_object gives NIL for no datum";
  EXPECT_THROW(runtime.string_to_object("(1 2"), Error)
      << "string_to_object fails for a malformed datum";

  // The symbol is exported from wex and given its value under its wex name, then read under the
  // other package's name. The 1 can only arrive there if both names lead to one symbol.
  runtime.export_symbol("wex::*conformance-exported*", "wex");
  runtime.set("wex::*conformance-exported*", 1);
  // This one has a value too but is not exported, so the Error expected below shows that
  // use-package did not make it visible, not that wex lacks a value for it.
  runtime.set("wex::*conformance-internal*", 2);
  EXPECT_EQ(runtime.symbol_value("kx-catalog-modul::*conformance-exported*"), Value(1))
      << "the constant data's (use-package wex ...) makes what wex exports visible in "
         "kx-catalog-modul";
  EXPECT_THROW(runtime.symbol_value("kx-catalog-modul::*conformance-internal*"), Error)
      << "use-package makes visible only what the used package exports";

  // The value goes to the all-lower-case name. A host that folded case would find this 1 under the
  // spellings below and not throw; one changes the case of the symbol's part, the other that of
  // the package's.
  runtime.set("kx-catalog-modul::conformance-probe", 1);
  for (const char* other_case :
       {"kx-catalog-modul::CONFORMANCE-PROBE", "KX-CATALOG-MODUL::conformance-probe"}) {
    EXPECT_THROW(runtime.symbol_value(other_case), Error)
        << "names are case-sensitive: " << other_case << " is another symbol, without a value";
  }
}

TEST_F(Runtime, ADamagedConstantBlockFails) {
  const std::span<const std::uint8_t> block = host->constant_data();
  // More than two bytes keep the shortened ranges below valid and the three flipped positions
  // distinct: with 3 bytes they are 0, 1 and 2, whereas with 2 bytes the middle, 2 / 2 = 1, would
  // also be the last.
  ASSERT_GT(block.size(), 2U);
  using Bytes = std::vector<std::uint8_t>;
  // Works on a copy, so the host's block stays intact for the last check. XOR with a mask of one
  // bit changes the byte whatever its value was.
  const auto flipped = [&](std::size_t at) {
    Bytes bytes(block.begin(), block.end());
    bytes[at] ^= 0x10U;
    return bytes;
  };
  const std::pair<const char*, Bytes> damaged[] = {
      {"an empty block", {}},
      {"the last byte missing", Bytes(block.begin(), block.end() - 1)},
      {"the first byte missing", Bytes(block.begin() + 1, block.end())},
      {"a byte more at the end",
       [&] {
         Bytes bytes(block.begin(), block.end());
         bytes.push_back(0);
         return bytes;
       }()},
      {"the first byte changed", flipped(0)},
      {"a byte in the middle changed", flipped(block.size() / 2)},
      {"the last byte changed", flipped(block.size() - 1)},
  };
  for (const auto& [what, bytes] : damaged) {
    EXPECT_THROW(runtime.set_VV_data(bytes), Error)
        << "set_VV_data must throw Error for a damaged block: " << what;
  }
  // A failed load must leave the runtime able to load, so the untouched block is tried once more
  // after all the damaged ones.
  EXPECT_FALSE(runtime.set_VV_data(block).empty()) << "after those failures the block still loads";
}

// A constant block built from the layout that `host/runtime.h` gives, without the packer; its zlib
// stream stores the text in a block of its own rather than compressing it.
struct Layout {
  using Bytes = std::vector<std::uint8_t>;

  // One list: a load-time form, then two strings that are left as items. Its 47 characters become
  // 94 bytes of UTF-16, and 96 with the byte-order mark.
  std::string text = R"(((in-package kx-catalog-modul) "#.PI" "second"))";
  static constexpr std::uint8_t little_endian[] = {0xFF, 0xFE};
  // Made from a range, since GCC 12 warns falsely that one made from a list here may be used
  // uninitialized.
  Bytes order_mark{std::begin(little_endian), std::end(little_endian)};
  std::uint16_t odd_character = 0;  // put at the end of the text when not 0
  std::size_t length_more = 0;      // given in the header beyond the true length
  std::string header_mark = "CATALOG constant data";
  std::uint8_t header_zero = 0;  // put just after the mark
  // Added to the true checksum; 0 leaves the stream valid.
  std::uint32_t adler_more = 0;
  Bytes after_stream;
  std::string trailer_mark = "end of constant data";

  // Writes the value as four bytes, lowest first: 96 becomes 60 00 00 00 in hexadecimal. The
  // vector must already reach to at + 4, since nothing here grows it.
  static void number(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
  // Header and trailer have the same form: the mark at the start, zeros after it, and a number in
  // the last four bytes. The mark must fit in size - 4 bytes, or the number overwrites its end.
  // The 21 characters of the default header mark leave bytes 21 to 49 zero before the number at
  // 50.
  static Bytes frame(const std::string& mark, std::size_t size, std::uint32_t value) {
    Bytes bytes(size);
    std::ranges::copy(mark, bytes.begin());
    number(bytes, size - 4, value);
    return bytes;
  }
  // The CRC-32 worked out bit by bit, without a table. The subtraction 0U - (crc & 1U) gives all
  // ones when the bit about to be shifted out is 1 and zero otherwise, so the polynomial is
  // applied only in the first case. No bytes at all give 0.
  static std::uint32_t crc32(const Bytes& bytes) {
    std::uint32_t crc = 0xFFFFFFFFU;
    for (const std::uint8_t byte : bytes) {
      crc ^= byte;
      for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1U) ^ (0xEDB88320U & (0U - (crc & 1U)));
    }
    return ~crc;
  }

  // Assembles text, header, zlib stream, extra bytes and trailer in that order, and works out
  // lengths and checksums from the fields as they stand. A changed field therefore spoils only
  // what it is meant to spoil. The default layout gives 54 + 7 + 96 + 4 + 32 = 193 bytes.
  Bytes block() const {
    Bytes utf16 = order_mark;
    // The high byte is always 0, which is right only while the text is ASCII; other characters go
    // in through odd_character.
    for (const char c : text) utf16.insert(utf16.end(), {static_cast<std::uint8_t>(c), 0});
    // Low byte first, as for the text: 0xE9 is stored as E9 00. It lands after the closing
    // parenthesis, so the list itself stays complete.
    if (odd_character != 0) {
      utf16.insert(utf16.end(), {static_cast<std::uint8_t>(odd_character & 0xFFU),
                                 static_cast<std::uint8_t>(odd_character >> 8U)});
    }
    // Counts bytes, not characters, and includes the byte-order mark. A stored block has only 16
    // bits for its length, so the text must stay within 65535 bytes. For the default 96 the length
    // is written as 60 00 and its complement as 9F FF.
    const auto size = static_cast<std::uint32_t>(utf16.size());
    // Only the header takes length_more; the stream keeps the true size. With 2 the header says 98
    // for 96 bytes, an even and so plausible length; with 1 it says 97, which no UTF-16 text can
    // have.
    Bytes bytes = frame(header_mark, 54, static_cast<std::uint32_t>(size + length_more));
    bytes[header_mark.size()] = header_zero;
    // A zlib header, one final stored block with its length and the length's complement, the
    // data, and the Adler-32 of the data with the highest byte first.
    bytes.insert(bytes.end(),
                 {0x78, 0x01, 0x01, static_cast<std::uint8_t>(size & 0xFFU),
                  static_cast<std::uint8_t>(size >> 8U), static_cast<std::uint8_t>(~size & 0xFFU),
                  static_cast<std::uint8_t>((~size >> 8U) & 0xFFU)});
    bytes.insert(bytes.end(), utf16.begin(), utf16.end());
    // The Adler-32 keeps two sums modulo 65521: a adds up the bytes, starting from 1, and b adds
    // up the successive values of a. For the two bytes FF FE alone, a goes 256, 510 and b goes
    // 256, 766, which gives 0x02FE01FE.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const std::uint8_t byte : utf16) {
      a = (a + byte) % 65521U;
      b = (b + a) % 65521U;
    }
    // The deviation is added before the CRC is taken, so the outer checksum still fits and only
    // the zlib stream's own check can notice it.
    const std::uint32_t adler = (b << 16U | a) + adler_more;
    for (const unsigned shift : {24U, 16U, 8U, 0U})
      bytes.push_back(static_cast<std::uint8_t>(adler >> shift));
    // Placed ahead of the CRC, so that these bytes are covered by it and only their presence is
    // wrong.
    bytes.insert(bytes.end(), after_stream.begin(), after_stream.end());
    // The CRC covers everything before the trailer, so it has to be computed after the last of
    // those bytes is in place. The trailer is not covered, so another trailer mark leaves the CRC
    // correct.
    const Bytes trailer = frame(trailer_mark, 32, crc32(bytes));
    bytes.insert(bytes.end(), trailer.begin(), trailer.end());
    return bytes;
  }
};

TEST_F(Runtime, ABlockBuiltByTheLayoutLoadsAndAnyDifferenceIsDamage) {
  // The unchanged layout must load first; otherwise the failures below could come from the builder
  // and not from the one difference.
  const List items = runtime.set_VV_data(Layout().block());
  EXPECT_EQ(items, List({"#.PI", "second"}))
      << "set_VV_data reads a block built by the layout of host/runtime.h, whatever the zlib "
         "stream's compression, and gives the items that are no load-time forms in order";

  // Each is consistent but for the one difference, the checksum included.
  const std::pair<const char*, std::function<void(Layout&)>> differences[] = {
      {"a length in the header that is not the text's", [](Layout& l) { l.length_more = 2; }},
      {"an odd length", [](Layout& l) { l.length_more = 1; }},
      {"another header mark", [](Layout& l) { l.header_mark = "catalog constant data"; }},
      {"no zero after the header mark", [](Layout& l) { l.header_zero = 1; }},
      {"a wrong Adler-32 in the zlib stream", [](Layout& l) { l.adler_more = 1; }},
      {"bytes between the zlib stream and the trailer", [](Layout& l) { l.after_stream = {0}; }},
      {"no byte-order mark", [](Layout& l) { l.order_mark = {}; }},
      {"a big-endian byte-order mark",
       [](Layout& l) {
         // Only the mark is swapped; the characters after it still have their low byte first.
         l.order_mark = {0xFE, 0xFF};
       }},
      {"a character that is not ASCII", [](Layout& l) { l.odd_character = 0xE9; }},
      {"another trailer mark", [](Layout& l) { l.trailer_mark = "end of constant text"; }},
  };
  // Each case starts from a fresh layout, so that the differences do not add up.
  for (const auto& [what, change] : differences) {
    Layout layout;
    change(layout);
    EXPECT_THROW(runtime.set_VV_data(layout.block()), Error)
        << "a block that differs from the layout of host/runtime.h in any way is damaged: " << what;
  }
}

TEST_F(Runtime, ALoadTimeFormThatCannotRunFails) {
  // The forms cover a missing argument, one too many, a string or a number where a name belongs, a
  // package that does not exist, and an operator that is not to be run.
  for (const char* form :
       {"(in-package)", "(in-package kx-catalog-modul wex)", "(in-package \"kx-catalog-modul\")",
        "(use-package 7)", "(use-package conformance-no-such-package)",
        "(export \"kx-catalog-init\")", "(defconstant conformance-probe 1)"}) {
    Layout layout;
    // The form stands between a good in-package and an ordinary item. The block is built after the
    // text is set, so its length and checksums fit the new text.
    layout.text = std::string("((in-package kx-catalog-modul) ") + form + " \"#.PI\")";
    EXPECT_THROW(runtime.set_VV_data(layout.block()), Error)
        << "set_VV_data fails for a load-time form that it cannot run, in a block that is sound "
           "but for it: "
        << form;
  }
  EXPECT_EQ(runtime.set_VV_data(Layout().block()), List({"#.PI", "second"}))
      << "after those failures a sound block still loads";

  Layout items;
  // Here (1 2) is headed by a number and (:a 1) by a keyword. A keyword does not count as a symbol
  // for this rule, so both lists stay items.
  items.text = R"(((in-package kx-catalog-modul) "#.PI" 7 :key (1 2) (:a 1)))";
  EXPECT_EQ(runtime.set_VV_data(items.block()),
            List({"#.PI", 7, Keyword{"key"}, List{1, 2}, List{Keyword{"a"}, 1}}))
      << "only a list headed by a symbol is a load-time form; every other element, a list that "
         "a symbol does not head among them, is an item";
}

TEST_F(Runtime, ProceduresAndVariablesKeepTheirContracts) {
  const std::string add = "kx-catalog-modul::conformance-add";
  // Adds the first and the last argument. With a single one these are the same, so 2 gives 4,
  // while 2 and 3 give 5. Three arguments would yield a sum as well, so the Error expected for
  // them has to come from the arity check.
  runtime.MFnew(add, {1, 2}, [](const List& arguments) {
    return Value(arguments.at(0).integer().value_or(0) + arguments.back().integer().value_or(0));
  });
  EXPECT_EQ(runtime.funcall(add, {2}), Value(4));
  EXPECT_EQ(runtime.funcall(add, {2, 3}), Value(5));
  EXPECT_THROW(runtime.funcall(add, {}), Error) << "funcall fails below the arity";
  EXPECT_THROW(runtime.funcall(add, {1, 2, 3}), Error) << "funcall fails beyond the arity";
  EXPECT_THROW(runtime.funcall("kx-catalog-modul::conformance-none", {}), Error)
      << "funcall fails for a name without a procedure";
  // The arity now has no upper limit, so three arguments reach the body and its Error has to pass
  // through funcall. The return type is written out because a lambda that only throws would
  // otherwise return void.
  runtime.MFnew(add, {0, Arity::any}, [](const List&) -> Value { throw Error("the probe fails"); });
  EXPECT_THROW(runtime.funcall(add, {1, 2, 3}), Error)
      << "MFnew replaces a procedure, and an Error that a procedure throws passes to the caller";

  const std::string variable = "kx-catalog-modul::*conformance-variable*";
  runtime.declare_special(variable);
  EXPECT_THROW(runtime.symbol_value(variable), Error)
      << "symbol_value fails for a variable without a value";
  // Having no value and having NIL are different states: the same read that threw just above must
  // now succeed.
  runtime.set(variable, {});
  EXPECT_EQ(runtime.symbol_value(variable), Value()) << "NIL is a value";
  runtime.set(variable, 7);
  runtime.declare_special(variable);
  EXPECT_EQ(runtime.symbol_value(variable), Value(7)) << "declaring a variable keeps its value";

  runtime.import(variable, "wex");
  EXPECT_EQ(runtime.symbol_value("wex::*conformance-variable*"), Value(7))
      << "an imported symbol is the same symbol in the other package";
  // Gives pux a symbol of its own with the same name, which creates the conflict for import. After
  // the shadowing import the name must yield the 7 of the imported symbol, no longer this 1.
  runtime.set("pux::*conformance-variable*", 1);
  EXPECT_THROW(runtime.import(variable, "pux"), Error)
      << "import fails when the package has another symbol of the name";
  runtime.shadowing_import(variable, "pux");
  EXPECT_EQ(runtime.symbol_value("pux::*conformance-variable*"), Value(7))
      << "shadowing_import hides the package's own symbol of the name";
}

TEST_F(Runtime, ThePackagesAndVariablesThatTheModuleNeedsAreThere) {
  // Shows first that declaring a variable in an unknown package throws. Without that, the loops
  // below, which only expect no exception, would prove nothing about the packages.
  EXPECT_THROW(runtime.declare_special("conformance-no-such-package::*probe*"), Error)
      << "a name in a package that does not exist fails";
  for (const char* package :
       {"kx-catalog-modul", "kx-catalog-laden", "wex", "custom", "kx-stand", "kx-msg", "kx-strings",
        "kx-vnvers", "kx-lage", "kx-ersetzen", "kx-nullen", "kx-icon-erzfenst", "kx-icon-modul"}) {
    EXPECT_NO_THROW(runtime.declare_special(std::string(package) + "::*conformance-probe*"))
        << "the package " << package << " must exist before catalog_initialize";
  }
  for (const char* package : {"pux", "pers", "frame2"}) {
    EXPECT_NO_THROW(runtime.declare_special(std::string(package) + "::*conformance-probe*"))
        << "the package " << package << " must exist before kx-catalog-activate";
  }

  EXPECT_TRUE(runtime.symbol_value("pers::*actions*").is_list())
      << "pers::*actions* must hold a list before kx-catalog-activate";
  EXPECT_NO_THROW(runtime.symbol_value(variable::kx_normteil_verz))
      << variable::kx_normteil_verz << " must have a value before catalog_initialize";
  using namespace variable;
  // A vector, since two further groups of names are appended below. Reading is test enough,
  // because symbol_value throws for a variable that has no value.
  std::vector<const char*> variables = {"pers::*auto-complete-focus*",
                                        kx_zoravex_name,
                                        kx_zoravex_persistent_data,
                                        kx_catalog_persistent_data,
                                        kx_catalog_msg,
                                        kx_catalog_doc_file,
                                        kx_catalog_version,
                                        kx_normteil_verz,
                                        kx_catalog_verzeichnis,
                                        kx_catalog_standards_name,
                                        kx_catalog_default_werkst,
                                        kx_catalog_warning_werkst,
                                        kx_catalog_ver_darst,
                                        kx_catalog_store_last_load_owner,
                                        kx_catalog_load_owner_is_parent_curr_part,
                                        kx_catalog_qj_integration,
                                        kx_catalog_qd_release_field,
                                        kx_catalog_qd_use_symb_version,
                                        kx_catalog_ui_browser_width,
                                        kx_catalog_ui_browser_heigth,
                                        kx_catalog_part_to_pos,
                                        kx_cat_uict_something_selected,
                                        kx_catalog_akt_bgr_name,
                                        kx_catalog_g_typ,
                                        kx_catalog_parameter_verz,
                                        kx_catalog_g_varflags,
                                        kx_catalog_g_titel,
                                        kx_catalog_g_gridwerte,
                                        kx_catalog_g_var_titel,
                                        kx_catalog_g_varwerte};
  variables.insert(variables.end(), positioning_window.begin(), positioning_window.end());
  variables.insert(variables.end(), reference_window.begin(), reference_window.end());
  for (const char* name : variables) {
    EXPECT_NO_THROW(runtime.symbol_value(name))
        << name
        << " must have a value, NIL if nothing else, before the module reads it: "
           "pers::*auto-complete-focus* before the first dialog starts, the others before "
           "kx-catalog-activate";
  }
}

TEST_F(Runtime, LogicalTablesKeepTheirRowsUnderCaseSensitiveNames) {
  LogicalTables& tables = module.tables;
  const std::string table = "KX-CATALOG-MY-FAVORITES-LTAB";
  const RowMatch first{"object", "first"};
  // This call creates the table; inserting into a table that does not exist fails.
  module.favorites.kx_cat_uict_read_favorites(table);
  ASSERT_TRUE(tables.vn_logical_table_p(table));
  EXPECT_FALSE(tables.vn_logical_table_p("kx-catalog-my-favorites-ltab"))
      << "table names are case-sensitive";

  // Two equal rows with a different one between them, so that a write or removal that stops at the
  // first match is caught. After the write the rows are third, second, third, and after the
  // removal only second is left.
  tables.vn_insert_logical_table_row(table, {"first"});
  tables.vn_insert_logical_table_row(table, {"second"});
  tables.vn_insert_logical_table_row(table, {"first"});
  EXPECT_EQ(tables.vn_read_logical_table_cell(table, "object", first), Value("first"));
  tables.vn_write_logical_table_cell(table, "object", first, "third");
  EXPECT_EQ(tables.vn_read_logical_table_cell(table, "object", first), Value())
      << "vn_write_logical_table_cell writes every matching row";
  tables.vn_remove_logical_table_row(table, {"object", "third"});
  EXPECT_EQ(tables.vn_read_logical_table_cell(table, "object", {"object", "third"}), Value())
      << "vn_remove_logical_table_row removes every matching row";
  EXPECT_EQ(tables.vn_read_logical_table_cell(table, "object", {"object", "second"}),
            Value("second"));
  EXPECT_NO_THROW(tables.vn_remove_logical_table_row(table, first)) << "matching none is harmless";
  Favorites& favorites = module.favorites;
  // The order matters: the rows are stored first, and the table is then made anew, so "second" can
  // only be there if it was kept.
  favorites.kx_cat_uict_write_favorites(table);
  favorites.kx_cat_uict_read_favorites(table);
  EXPECT_TRUE(favorites.kx_cat_uict_object_is_favorite(table, "second"))
      << "kx_cat_uict_write_favorites keeps the table's rows, and kx_cat_uict_read_favorites "
         "makes the table anew from them";
  EXPECT_FALSE(favorites.kx_cat_uict_object_is_favorite(table, "first"));
  // Reading is the lenient case; writing, inserting and removing on the same missing table must
  // throw, as the list below checks.
  EXPECT_EQ(tables.vn_read_logical_table_cell("CONFORMANCE-NO-TABLE", "object", first), Value())
      << "vn_read_logical_table_cell gives NIL for a table that does not exist";

  // Empty again, so that the checks of the columns cannot hang on a matching row.
  module.favorites.kx_cat_uict_read_favorites(table);
  // The calls are wrapped in lambdas, so that none runs until the loop expects its Error.
  const Refused refused[] = {
      {"writing to a table that does not exist",
       [&] { tables.vn_write_logical_table_cell("CONFORMANCE-NO-TABLE", "object", first, 1); }},
      {"inserting into a table that does not exist",
       [&] { tables.vn_insert_logical_table_row("CONFORMANCE-NO-TABLE", {"first"}); }},
      {"removing from a table that does not exist",
       [&] { tables.vn_remove_logical_table_row("CONFORMANCE-NO-TABLE", first); }},
      {"reading a column that the table lacks (names are case-sensitive)",
       [&] { tables.vn_read_logical_table_cell(table, "OBJECT", first); }},
      {"reading by a column that the table lacks",
       [&] {
         tables.vn_read_logical_table_cell(table, "object", {"none", "first"});
       }},
      {"removing by a column that the table lacks",
       [&] {
         tables.vn_remove_logical_table_row(table, {"none", "first"});
       }},
      {"writing a column that the table lacks",
       [&] { tables.vn_write_logical_table_cell(table, "none", first, 1); }},
  };
  for (const auto& [contract, call] : refused) {
    EXPECT_THROW(call(), Error) << contract << " fails";
  }
}

TEST_F(Runtime, ARowMatchesByEqualValuesOfOneType) {
  LogicalTables& tables = module.tables;
  const std::string table = "KX-CATALOG-MY-FAVORITES-LTAB";
  module.favorites.kx_cat_uict_read_favorites(table);
  for (const Value& cell : {Value("Bolt"), Value(1)})
    tables.vn_insert_logical_table_row(table, {cell});
  // Each entry holds the value sought, the cell that the read must give, and the rule. An empty
  // second value is NIL, meaning that no row matched. The sought column is also the one read, so a
  // match gives back the sought value itself.
  const std::tuple<Value, Value, const char*> matches[] = {
      {"Bolt", "Bolt", "a text matches the same text"},
      {"bolt", {}, "texts are compared exactly, case included"},
      {1, 1, "an integer matches the same integer"},
      {1.0, {}, "numbers match only of one type: 1.0 does not match 1"},
  };
  for (const auto& [value, cell, contract] : matches) {
    EXPECT_EQ(tables.vn_read_logical_table_cell(table, "object", {"object", value}), cell)
        << "RowMatch: " << contract;
  }
}

TEST_F(Runtime, PersistentRecordsAreReplacedWhole) {
  PersistentData& data = module.persistent_data;
  EXPECT_EQ(data.vn_get_persistent_data("conformance", "record"), std::nullopt)
      << "vn_get_persistent_data is empty when there is no such record";
  // The two records have no key in common, so a host that merged the second into the first would
  // leave :a and :b behind and fail the comparison.
  const Value first = List{Keyword{"a"}, 1, Keyword{"b"}, "two"};
  const Value second = List{Keyword{"c"}, 3.5};
  for (const Value& record : {first, second}) {
    ASSERT_TRUE(data.vn_set_persistent_data("conformance", "record", record));
    EXPECT_EQ(data.vn_get_persistent_data("conformance", "record"), record)
        << "vn_set_persistent_data replaces the whole record";
  }
  // The application is the same as above and only the key differs, so the stored record must not
  // answer for it.
  EXPECT_EQ(data.vn_get_persistent_data("conformance", "other"), std::nullopt)
      << "a record is kept under its application and key";
  EXPECT_EQ(data.read_failure(), std::nullopt)
      << "read_failure is empty while the records can be read";
}

TEST_F(Runtime, APersistentRecordIsChangedFromTheOneThatIsStored) {
  PersistentData& data = module.persistent_data;
  // What each change got, held apart from the test, since the host may keep a change to make it
  // again later.
  using Given = std::vector<std::optional<Value>>;
  // Makes a change that notes the record it is given and returns a fixed new one. Both are
  // captured by value, and the shared pointer keeps the notes alive for as long as any copy of the
  // change exists.
  const auto making = [](Value made, const std::shared_ptr<Given>& given) {
    return [made, given](const std::optional<Value>& record) {
      given->push_back(record);
      return made;
    };
  };
  const Value other = List{Keyword{"c"}, 3};
  const Value first = List{Keyword{"a"}, 1};
  const Value second = List{Keyword{"a"}, 1, Keyword{"b"}, "two"};
  const auto to_first = std::make_shared<Given>();
  const auto to_second = std::make_shared<Given>();
  // A neighbour under the same application, stored before the changes so that the last check can
  // show it untouched.
  ASSERT_TRUE(data.vn_set_persistent_data("conformance", "other", other));
  ASSERT_TRUE(data.change_persistent_data("conformance", "record", making(first, to_first)));
  ASSERT_TRUE(data.change_persistent_data("conformance", "record", making(second, to_second)));
  // The host may run a change more than once, so the expected list takes its length from the
  // notes: three runs must have noted nothing three times. The same holds for the second change,
  // which must have seen the first record each time.
  EXPECT_EQ(*to_first, Given(to_first->size(), std::nullopt))
      << "change_persistent_data gives the change nothing where there is no record";
  EXPECT_EQ(*to_second, Given(to_second->size(), first))
      << "change_persistent_data gives the change the record as it stands";
  // Needed because an empty list of notes would pass both comparisons above.
  EXPECT_FALSE(to_first->empty() || to_second->empty()) << "change_persistent_data runs the change";
  EXPECT_EQ(data.vn_get_persistent_data("conformance", "record"), second)
      << "change_persistent_data keeps the record that the change gives";

  EXPECT_THROW(data.change_persistent_data(
                   "conformance", "record",
                   [](const std::optional<Value>&) -> Value { throw Error("refused"); }),
               Error)
      << "an exception from the change leaves change_persistent_data";
  EXPECT_EQ(data.vn_get_persistent_data("conformance", "record"), second)
      << "a change that throws changes nothing";
  EXPECT_EQ(data.vn_get_persistent_data("conformance", "other"), other)
      << "change_persistent_data changes no other record";
}

// The expected platform is fixed when the test is compiled, by the compiler's own macros, and
// compared with what the host reports at run time. _WIN32 is defined for 64-bit Windows too.
TEST_F(Runtime, ThePlatformIsTheOneTheHostRunsOn) {
#if defined(_WIN32)
  const Platform platform = Platform::windows;
#elif defined(__hpux)
  const Platform platform = Platform::hp_ux;
#else
  const Platform platform = Platform::other;
#endif
  EXPECT_EQ(module.system.vn_inq_platform(), platform)
      << "vn_inq_platform gives Platform::other on a system other than Windows or HP-UX";
}

}  // namespace
}  // namespace catalog::conformance
