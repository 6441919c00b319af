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
  fs::create_directory_symlink("../drive", files / "home/catalog/firma/away");

  const std::string errors = desk.type("(catalog)");
  EXPECT_THAT(
      errors,
      HasSubstr("firma/broken.entry:1: the input ends before this \"(\" is closed; the entry "
                "is not used until the file is mended or removed"));
  EXPECT_THAT(errors, HasSubstr("firma/loop: cannot be looked at: it is a loop of links"));
  EXPECT_THAT(errors, HasSubstr("firma/away is a link to ../drive, which leads nowhere: mount the "
                                "drive that holds it, or mend or remove the link"));
  const std::string listing = desk.output();
  for (const char* line :
       {"  firma/bar  with a length in mm\n", "  firma/side/\n  firma/stud\n",
        "  normteile/screws/din933  with one of the rows \"M6x20\" \"M8x25\" \"M10x30\"\n",
        "  normteile/washers/din125-6.4\n"}) {
    EXPECT_THAT(listing, HasSubstr(line));
  }
  EXPECT_THAT(listing, Not(HasSubstr("broken")));
}

// The program's temporary files have such names, and what is not listed is not loaded either.
TEST(Catalogue, ListsNothingUnderANameThatBeginsWithADot) {
  Desk desk;
  desk.files().write("home/catalog/.hidden/x.entry", "(part \"x\")");
  desk.files().write("home/catalog/firma/.sub/y.entry", "(part \"y\")");
  desk.files().write("home/catalog/firma/.z.entry", "(part \"z\")");
  desk.run("(catalog)");
  EXPECT_THAT(desk.output(), HasSubstr("  firma/pin\n"));
  EXPECT_THAT(desk.output(), Not(testing::ContainsRegex("/\\.|  \\.")));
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

// Nothing is copied through a link that leads out; one that leads nowhere, as to a drive that is
// not mounted, is named with its target, and the session goes on.
TEST(Catalogue, TheSampleIsNotCopiedWhereALinkLeadsOut) {
  {
    Desk desk;
    const Path link = desk.files() / "home/catalog/normteile/screws";
    fs::remove_all(link);
    fs::create_directory_symlink("../drive", link);
    desk.restart();
    EXPECT_EQ(desk.type(""), "warning: " + link.string() +
                                 " is a link to ../drive, which leads nowhere, so the sample's "
                                 "group normteile/screws is not copied in; mount the drive that "
                                 "holds it, or remove the link\n");
  }
  for (const bool mounted : {true, false}) {
    SCOPED_TRACE(mounted ? "mounted" : "not mounted");
    Desk desk;
    const Scratch& files = desk.files();
    const Path link = files / "home/catalog/normteile";
    fs::remove_all(link);
    if (mounted) fs::create_directories(files / "outside");
    fs::create_directory_symlink(files / "outside", link);
    desk.restart();
    const std::string warnings = desk.type("(catalog)");
    if (mounted) {
      EXPECT_EQ(warnings, "");
      EXPECT_TRUE(fs::is_empty(files / "outside"));
    } else {
      EXPECT_EQ(warnings, "warning: " + link.string() + " is a link to " +
                              (files / "outside").string() +
                              ", which leads nowhere, so the sample's groups normteile/bearings, "
                              "normteile/nuts, normteile/screws, "
                              "normteile/washers are not copied in; mount the drive that holds "
                              "it, or remove the link\n"
                              // The listing names it as well.
                              "error: input:1: " +
                              link.string() + " is a link to " + (files / "outside").string() +
                              ", which leads nowhere: mount the drive that holds it, or mend or "
                              "remove the link\n");
      EXPECT_FALSE(is_present(files / "outside"));
    }
    EXPECT_TRUE(fs::is_directory(files / "home/catalog/jis_parts/screws"));
    EXPECT_THAT(desk.output(), HasSubstr("  firma/pin\n"));
  }
}

// A catalogue on a shared drive can go while a session runs, as its folder is renamed or the drive
// unmounted; wherever it is read, that is said, and not taken for an empty catalogue.
TEST(Catalogue, ACatalogueThatIsGoneIsNamedWhereverItIsRead) {
  const Texts inputs = {
      "(catalog)",
      "LoadStandardPart (choose \"normteile/screws/din933\" \"M6x20\")",
      "LoadLastStandardPart",
      "StoreStandardPart (pick \"/rig/sub/plate\") :gr \"firma\" ok",
  };
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "a link to the drive" : "the folder");
    Desk desk;
    const Scratch& files = desk.files();
    const Path catalogue = files / "home/catalog";
    if (linked) {
      fs::rename(catalogue, files / "drive");
      fs::create_directory_symlink(files / "drive", catalogue);
    }
    desk.run("LoadStandardPart (choose \"normteile/screws/din933\" \"M6x20\") ok");
    desk.restart();
    fs::rename(linked ? files / "drive" : catalogue, files / "elsewhere");
    const std::string cause =
        "the catalogue " + catalogue.string() +
        (linked ? " is a link to " + (files / "drive").string() + ", which leads nowhere"
                : " is gone: its folder was renamed or removed, or its drive unmounted");
    for (const std::string& input : inputs) {
      EXPECT_THAT(desk.type(input + " cancel"), HasSubstr(cause)) << input;
      EXPECT_FALSE(desk.dialog_is_open()) << input;
    }
  }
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
