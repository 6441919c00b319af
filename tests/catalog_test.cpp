#include <new>

#include "desk.h"

namespace standin {
namespace {

namespace fs = std::filesystem;

// What cannot be listed is named with its cause on its own line, and all the rest is listed.
TEST(Catalogue, ListsAllThatItCanAndNamesWhatItCannot) {
  Desk desk;
  const Scratch& files = desk.files();
  files.write("home/catalog/firma/bar.entry", "(extrusion \"bar\" (profile (0 0) (9 0) (0 9)))");
  files.write("home/catalog/firma/broken.entry", "(part \"broken\"");
  fs::create_directory_symlink("../normteile", files / "home/catalog/firma/side");
  fs::create_symlink("loop", files / "home/catalog/firma/loop");

  const std::string errors = desk.type("(catalog)");
  EXPECT_THAT(
      errors,
      HasSubstr("firma/broken.entry:1: the input ends before this \"(\" is closed; the entry "
                "is not used until the file is mended or removed"));
  EXPECT_THAT(errors, HasSubstr("firma/loop: cannot be looked at: it is a loop of links"));
  const std::string listing = desk.output();
  for (const char* line :
       {"  firma/bar  with a length in mm\n", "  firma/side/\n  firma/stud\n",
        "  normteile/screws/din933  with one of the rows \"M6x20\" \"M8x25\" \"M10x30\"\n",
        "  normteile/washers/din125-6.4\n"}) {
    EXPECT_THAT(listing, HasSubstr(line));
  }
  EXPECT_THAT(listing, Not(HasSubstr("broken")));
}

// A name that holds an escape reaches the terminal escaped, in messages and listings alike, and the
// model's file keeps it as it is.
TEST(Catalogue, ControlCharactersInNamesAreShownEscaped) {
  const std::string part = "p\x1b[2J";
  Desk desk(rig_model_with("(part " + print(part) + ")"));
  desk.files().write("home/catalog/firma/e\x1b[31m/x.entry", "(part \"x\")");

  const std::string errors = desk.type("(catalog) (model) StoreStandardPart (pick " +
                                       print("/" + part) + ") :gr \"firma\" ok");
  const std::string output = desk.output();
  EXPECT_THAT(errors, HasSubstr("\"firma/e\\x1b[31m/x\" holds a control character"));
  EXPECT_THAT(errors, HasSubstr("\"firma/p\\x1b[2J\" holds a control character"));
  EXPECT_THAT(output, HasSubstr("  firma/e\\x1b[31m/\n"));
  EXPECT_THAT(output, HasSubstr("(part \"p\\x1b[2J\""));
  EXPECT_EQ((errors + output).find('\x1b'), std::string::npos) << errors << output;
  EXPECT_THAT(desk.model(), HasSubstr(print(part)));
  EXPECT_EQ(read_only_datum(print(part), "text"), Value(part));
}

TEST(Catalogue, TheSampleIsNotCopiedWhereALinkLeadsOut) {
  Desk desk;
  const Scratch& files = desk.files();
  fs::remove_all(files / "home/catalog/normteile");
  make_directories(files / "outside");
  fs::create_directory_symlink(files / "outside", files / "home/catalog/normteile");
  desk.restart();
  EXPECT_TRUE(fs::is_empty(files / "outside"));
  EXPECT_TRUE(fs::is_directory(files / "home/catalog/jis_parts/screws"));
}

TEST(Catalogue, AnEntryForWhichTheMemoryRunsOutIsNamedAndTheListingGoesOn) {
  Desk desk;
  desk.host().faults.hook = [](std::string_view operation) {
    if (operation == "list entry") throw std::bad_alloc();
  };
  EXPECT_THAT(desk.type("(catalog)"),
              HasSubstr("the memory ran out while listing " +
                        (desk.files() / "home/catalog/firma/pin.entry").string()));
  EXPECT_THAT(desk.output(), HasSubstr("  normteile/washers/\n"));
}

}  // namespace
}  // namespace standin
