// The host's Lisp environment as the module finds it when it is loaded, and the system's tables
// and platform.
#include <cmath>
#include <numbers>

#include "addon/library.h"
#include "addon/variables.h"
#include "host/runtime.h"
#include "host/system.h"
#include "suite.h"

namespace catalog::conformance {
namespace {

class Runtime : public HostCase {
 protected:
  catalog::Runtime& runtime = module.runtime;
};

TEST_F(Runtime, TheModulesConstantDataLoadsAndLeavesItsPackageCurrent) {
  const List items = runtime.set_VV_data(host->constant_data());
  ASSERT_FALSE(items.empty()) << "set_VV_data gives the items that are no load-time forms";
  const std::optional<double> pi = runtime.string_to_object(items.front().text_or_empty()).number();
  ASSERT_TRUE(pi) << "the item left is \"#.PI\", which string_to_object reads as a number";
  EXPECT_NEAR(*pi, std::numbers::pi, 1e-12);
  EXPECT_EQ(runtime.string_to_object(" "), Value()) << "string_to_object gives NIL for no datum";
  EXPECT_THROW(runtime.string_to_object("(1 2"), Error)
      << "string_to_object fails for a malformed datum";

  runtime.set("conformance-probe", 1);
  EXPECT_EQ(runtime.symbol_value("kx-catalog-modul::conformance-probe"), Value(1))
      << "a bare name lies in the current package, and the constant data's in-package leaves "
         "kx-catalog-modul current";
  for (const char* other_case :
       {"kx-catalog-modul::CONFORMANCE-PROBE", "KX-CATALOG-MODUL::conformance-probe"}) {
    EXPECT_THROW(runtime.symbol_value(other_case), Error)
        << "names are case-sensitive: " << other_case << " is another symbol, without a value";
  }
}

TEST_F(Runtime, ADamagedConstantBlockFails) {
  const std::span<const std::uint8_t> block = host->constant_data();
  ASSERT_GT(block.size(), 2U);
  using Bytes = std::vector<std::uint8_t>;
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
  EXPECT_FALSE(runtime.set_VV_data(block).empty()) << "after those failures the block still loads";
}

TEST_F(Runtime, ProceduresAndVariablesKeepTheirContracts) {
  const std::string add = "kx-catalog-modul::conformance-add";
  runtime.MFnew(add, {1, 2}, [](const List& arguments) {
    return Value(arguments.at(0).integer().value_or(0) + arguments.back().integer().value_or(0));
  });
  EXPECT_EQ(runtime.funcall(add, {2}), Value(4));
  EXPECT_EQ(runtime.funcall(add, {2, 3}), Value(5));
  EXPECT_THROW(runtime.funcall(add, {}), Error) << "funcall fails below the arity";
  EXPECT_THROW(runtime.funcall(add, {1, 2, 3}), Error) << "funcall fails beyond the arity";
  EXPECT_THROW(runtime.funcall("kx-catalog-modul::conformance-none", {}), Error)
      << "funcall fails for a name without a procedure";
  runtime.MFnew(add, {0, Arity::any}, [](const List&) -> Value { throw Error("the probe fails"); });
  EXPECT_THROW(runtime.funcall(add, {1, 2, 3}), Error)
      << "MFnew replaces a procedure, and an Error that a procedure throws passes to the caller";

  const std::string variable = "kx-catalog-modul::*conformance-variable*";
  runtime.declare_special(variable);
  EXPECT_THROW(runtime.symbol_value(variable), Error)
      << "symbol_value fails for a variable without a value";
  runtime.set(variable, {});
  EXPECT_EQ(runtime.symbol_value(variable), Value()) << "NIL is a value";
  runtime.set(variable, 7);
  runtime.declare_special(variable);
  EXPECT_EQ(runtime.symbol_value(variable), Value(7)) << "declaring a variable keeps its value";

  runtime.import(variable, "wex");
  EXPECT_EQ(runtime.symbol_value("wex::*conformance-variable*"), Value(7))
      << "an imported symbol is the same symbol in the other package";
  runtime.set("pux::*conformance-variable*", 1);
  EXPECT_THROW(runtime.import(variable, "pux"), Error)
      << "import fails when the package has another symbol of the name";
  runtime.shadowing_import(variable, "pux");
  EXPECT_EQ(runtime.symbol_value("pux::*conformance-variable*"), Value(7))
      << "shadowing_import hides the package's own symbol of the name";
}

TEST_F(Runtime, ThePackagesAndVariablesThatTheModuleNeedsAreThere) {
  EXPECT_THROW(runtime.declare_special("conformance-no-such-package::*probe*"), Error)
      << "a name in a package that does not exist fails";
  for (const char* package :
       {"kx-catalog-modul", "kx-catalog-laden", "wex", "custom", "kx-stand", "kx-msg", "kx-strings",
        "kx-vnvers", "kx-lage", "kx-ersetzen", "kx-nullen", "kx-icon-erzfenst", "kx-icon-modul",
        "pux", "pers", "frame2"}) {
    EXPECT_NO_THROW(runtime.declare_special(std::string(package) + "::*conformance-probe*"))
        << "the package " << package << " must exist before catalog_initialize";
  }

  EXPECT_TRUE(runtime.symbol_value("pers::*actions*").is_list())
      << "pers::*actions* must hold a list before kx-catalog-activate";
  using namespace variable;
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
        << name << " must have a value, NIL if nothing else, before the module reads it";
  }
}

TEST_F(Runtime, LogicalTablesKeepTheirRowsUnderCaseSensitiveNames) {
  LogicalTables& tables = module.tables;
  const std::string table = "KX-CATALOG-MY-FAVORITES-LTAB";
  const RowMatch first{"object", "first"};
  module.favorites.kx_cat_uict_read_favorites(table);
  ASSERT_TRUE(tables.vn_logical_table_p(table));
  EXPECT_FALSE(tables.vn_logical_table_p("kx-catalog-my-favorites-ltab"))
      << "table names are case-sensitive";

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
  EXPECT_EQ(tables.vn_read_logical_table_cell("CONFORMANCE-NO-TABLE", "object", first), Value())
      << "vn_read_logical_table_cell gives NIL for a table that does not exist";

  // Empty again, so that the checks of the columns cannot hang on a matching row.
  module.favorites.kx_cat_uict_read_favorites(table);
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

TEST_F(Runtime, PersistentRecordsAreReplacedWhole) {
  PersistentData& data = module.persistent_data;
  EXPECT_EQ(data.vn_get_persistent_data("conformance", "record"), std::nullopt)
      << "vn_get_persistent_data is empty when there is no such record";
  const Value first = List{Keyword{"a"}, 1, Keyword{"b"}, "two"};
  const Value second = List{Keyword{"c"}, 3.5};
  for (const Value& record : {first, second}) {
    ASSERT_TRUE(data.vn_set_persistent_data("conformance", "record", record));
    EXPECT_EQ(data.vn_get_persistent_data("conformance", "record"), record)
        << "vn_set_persistent_data replaces the whole record";
  }
  EXPECT_EQ(data.vn_get_persistent_data("conformance", "other"), std::nullopt)
      << "a record is kept under its application and key";
}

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
