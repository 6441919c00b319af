/*
 * Loads catalogue parts through the console and checks where they come to stand, under which owner
 * and name, and what is left after a cancel, an abort or a failure. Most tests type whole command
 * lines at a Desk and then compare paths, seats or the printed model with what it was before. The
 * order within a line is part of the test: a load stays open until ok, cancel, abort or another
 * command ends it, and later loads meet whatever earlier ones left in the model and in the stored
 * last-part settings.
 */
#include "addon/variables.h"
#include "desk.h"

namespace standin {
namespace {

// Its attribute names firma/pin, so paths() and seats() find it like a loaded pin. It records
// situation 2 of its two as a string with a leading space, and one test below replaces exactly
// that text.
const std::string own_part =
    R"((part "own" :origin (7 8 9) :attributes ("firma/pin") :situation " 2"
                                  (situation) (situation :origin (0 0 5) :v (0 0 1))))";
// In spite of the command's name, the picked part itself is moved; copies are made only for
// further seats.
const std::string take_own = "CopyStandardPart (pick \"/own\") ";

TEST(Load, SeatsSharedCopiesUnderTheChosenOwner) {
  Desk desk;
  desk.run(load_pin + pick({"h1.top", "h2.bottom"}) + ":besitzer (pick \"/rig/sub\") :abst 1.6 ok");
  EXPECT_THAT(desk.paths(), ElementsAre("/rig/sub/pin", "/rig/sub/pin.1"));
  // The distance is measured along each seat's direction: 10 + 1.6 is 11.6 on the top edge, which
  // faces up, and 0 - 1.6 is -1.6 on the bottom edge, which faces down.
  EXPECT_THAT(desk.seats(), ElementsAre("20 20 11.6 up", "80 20 -1.6 down"));
  const Model& model = desk.host().model;
  EXPECT_EQ(model.node(desk.instances()[1]).situation, Value(1));
  EXPECT_TRUE(desk.host().modeller.is_marked_modified(desk.object("/rig/sub"), Aspect::contents));
  desk.expect_at_rest();

  // A mark that is refused for one object marks none of them.
  Modeller& modeller = desk.host().modeller;
  // The part that can be marked comes first and the read-only one second, so marking one by one
  // until the refusal would leave /rig marked.
  EXPECT_THROW(
      modeller.set_path_modified(Aspect::contents, {desk.object("/rig"), desk.object("/bought")}),
      Error);
  EXPECT_FALSE(modeller.is_marked_modified(desk.object("/rig"), Aspect::contents));

  desk.restart();
  // The command names no entry: after the restart, the last part has to come from what was stored.
  // The new pin must then join the contents of the first instead of bringing its own.
  desk.run("LoadLastStandardPart :besitzer (pick \"/rig/sub\") ok");
  EXPECT_THAT(desk.paths(), ElementsAre("/rig/sub/pin", "/rig/sub/pin.1", "/rig/sub/pin.2"));
  EXPECT_EQ(desk.host().model.node(desk.instances()[0]).contents,
            desk.host().model.node(desk.instances()[2]).contents);
}

TEST(Load, EveryWayOutButOkLeavesTheModelAsItWas) {
  const std::string placed =
      load_pin + pick({"h1.top", "h2.top"}) + ":besitzer (pick \"/rig\") :alternative ";
  // The ways out include starting another command and a (choose) that names nothing. The last
  // input aborts before an entry is chosen; an abort after that does leave something, as a later
  // test shows.
  for (const std::string& input :
       {placed + "cancel", placed + ":neu :off cancel", placed + ":neu :on (choose)",
        placed + "DefaultsStandardPart cancel", placed + "LoadLinearLastStandardPart cancel",
        take_own + pick({"h1.top", "h2.top"}) + "cancel",
        placed + ":tbgr-in-memory (pick \"/own\") cancel",
        std::string("LoadStandardPart\n(choose)"), std::string("LoadStandardPart abort")}) {
    SCOPED_TRACE(input);
    Desk desk(rig_model_with(own_part));
    // The text is taken from the desk's own model and not from the string it was built from, so
    // differences in spelling do not count.
    const std::string before = desk.model();
    desk.run(input);
    EXPECT_EQ(desk.model(), before);
    desk.expect_at_rest();
  }
}

// A long session holds what its model holds: loads that are taken back, also of contents that a
// placed part shares, leave nothing behind.
TEST(Load, TakenBackLoadsLeaveNothingBehind) {
  Desk desk;
  std::string parts;
  for (int i = 0; i < 20; ++i) {
    parts += "(part \"p" + std::to_string(i) +
             "\" (hole \"h\" :origin (0 0 10) :diameter 6.6 :depth 10))";
  }
  // Twenty parts with a hole each make a load large enough for anything left behind to show in the
  // holdings.
  desk.files().write("home/catalog/firma/kit.entry", "(assembly \"kit\" " + parts + ")");
  // This kit stays placed, so the kits loaded and cancelled below share contents that must outlive
  // them.
  desk.run("LoadStandardPart (choose \"firma/kit\") :pospkt (0 0 0) ok");
  const std::string before = desk.model();

  const std::string taken_back =
      "LoadStandardPart (choose \"firma/kit\") cancel "
      "LoadStandardPart (choose \"firma/kit\") :pospkt (1 2 3) :neu :on (choose \"firma/pin\") " +
      pick({"h1.top"}) + "cancel " + load_pin + pick({"h2.top"}) + "DefaultsStandardPart cancel";
  // The first round also makes the handles of paths in the model that stay, and the second
  // starts with them.
  desk.run(taken_back + " " + taken_back);
  const Holdings after_two = desk.host().model.holdings();
  // Ten more rounds: even a single node or handle kept per round would make the holdings differ.
  for (int count = 0; count < 10; ++count) desk.run(taken_back);
  EXPECT_EQ(desk.host().model.holdings(), after_two);
  EXPECT_EQ(desk.model(), before);
}

TEST(Load, ALoadThatBringsNothingTouchesNoEarlierPart) {
  Desk desk;
  EXPECT_THAT(desk.type("LoadLastStandardPart"), HasSubstr("no last part"));
  // From here on there is a last part, so the refusals below have other causes than an empty
  // record.
  desk.run(load_pin + "ok");
  const std::string before = desk.model();

  EXPECT_THAT(desk.type("LoadLastPara"), HasSubstr("no parametric part"));
  desk.fail("create workplane", 2);
  EXPECT_THAT(desk.type("LoadLastStandardPart"), HasSubstr("create workplane failed"));
  // The record still names firma/pin while its file is gone, so the load gets as far as looking
  // for the entry.
  std::filesystem::remove(desk.files() / "home/catalog/firma/pin.entry");
  EXPECT_THAT(desk.type("LoadLastStandardPart"), HasSubstr("no entry \"firma/pin\""));
  EXPECT_THAT(desk.type("LoadStandardPart (choose \"../store\") (choose)"),
              HasSubstr("not a path inside the catalogue"));
  // Printing the name puts it in quotes, so that it is read as one string.
  EXPECT_THAT(desk.type("LoadStandardPart (choose " + print("firma/" + std::string(300, 'x')) +
                        ") (choose)"),
              HasSubstr("too long for a name"));
  EXPECT_EQ(desk.model(), before);
  EXPECT_FALSE(desk.dialog_is_open());
}

TEST(Load, WithoutAPartNothingHappensAndTheDialogStays) {
  Desk desk;
  const std::string before = desk.model();
  // Opened once for all the inputs: each refusal has to leave the dialog open for the next one.
  desk.run("kx-catalog-laden-dialog");
  for (const std::string& input :
       {std::string("ok"), std::string(":next"), ":pattern-face" + pick({"top"}),
        ":zvx-pattern-face" + pick({"h1.wall"}),
        std::string(":tbgr-in-memory (pick) (pick \"/rig/sub/plate:h1.top\" :more t) ok")}) {
    EXPECT_THAT(desk.type(input), HasSubstr("no part is loaded")) << input;
    EXPECT_TRUE(desk.dialog_is_open());
    EXPECT_EQ(desk.model(), before);
  }
}

TEST(Load, ParametricPartsComeBackWithTheirRow) {
  Desk desk;
  // What an earlier part left in the last-part settings is no part of this one's record.
  for (const char* setting : {variable::kx_catalog_g_varflags, variable::kx_catalog_g_gridwerte})
    desk.host().environment.set(setting, List{1});
  desk.run("LoadStandardPart (choose \"normteile/screws/din933\" \"M8x25\") ok");
  // The chosen row stands in both :para3 and :para6. A missing record would print as nil and fail
  // the comparison instead of throwing.
  EXPECT_EQ(print(desk.host()
                      .store.vn_get_persistent_data("Quorvantis", "Quorvantis_last_standard_part")
                      .value_or(Value())),
            R"((:typ "TABLE" :para1 "normteile/screws/din933" :para2 nil :para3 "M8x25" )"
            R"(:para4 nil :para5 ("row") :para6 ("M8x25")))");
  desk.restart();
  // The group offered is that of the last part, din933, although an entry of another group is then
  // chosen.
  EXPECT_THAT(desk.run("LoadLastGroup (choose \"firma/pin\") ok"),
              HasSubstr("in normteile/screws "));
  // Rows count from 1, so 2 is M8x25. The pin loaded next is not parametric, so LoadLastPara
  // passes over it and brings din933 back, which thereby becomes the last part for
  // LoadLastStandardPart. With the first load that makes four.
  desk.run("LoadStandardPart (choose \"normteile/screws/din933\" 2) ok " + load_pin +
           "ok LoadLastPara ok LoadLastStandardPart ok");
  EXPECT_THAT(
      desk.paths("normteile/screws/din933"),
      ElementsAre("/din933-m8x25", "/din933-m8x25.1", "/din933-m8x25.2", "/din933-m8x25.3"));
  EXPECT_THAT(desk.type("LoadStandardPart (choose \"normteile/screws/din933\") (choose)"),
              HasSubstr(R"(rows "M6x20" "M8x25")"));
}

TEST(Load, APartOfTheModelIsMovedItselfByItsRecordedSituation) {
  // The part has two situations, so 3 and -1 lie outside them and fall back to 1, as does a string
  // that is no number. The number 2 and the string " 2" mean the same.
  for (const auto& [stored, index] :
       {std::pair{"\" 2\"", 2}, {"2", 2}, {"3", 1}, {"-1", 1}, {"\"#.(x)\"", 1}, {"\"\"", 1}}) {
    std::string part = own_part;
    // Replaces four characters, the quotes included, so a stored value can also be a bare number.
    Desk desk(rig_model_with(part.replace(part.find("\" 2\""), 4, stored)));
    const Object own = desk.object("/own");
    desk.run(take_own + pick({"h1.top", "h2.top"}) + "ok");
    // The same handle at the same path: the part was moved, not replaced by a copy.
    EXPECT_EQ(desk.object("/own"), own);
    EXPECT_THAT(desk.seats(index), ElementsAre("20 20 10 up", "80 20 10 up")) << stored;
    // Whatever was stored, the model afterwards holds the situation used, as a plain number.
    EXPECT_EQ(desk.host().model.node(own).situation, Value(index));
  }
}

TEST(Load, ASecondLoadTakesBackTheFirst) {
  Desk desk(rig_model_with(own_part));
  const std::string where = desk.pose("/own");
  // The second load must put /own back and drop its copy at h2, but the distance stays in force:
  // plain lands at 10 + 2 over h3.
  desk.run(take_own + pick({"h1.top", "h2.top"}) + ":abst 2 :neu :on (choose \"firma/plain\")" +
           pick({"h3.top"}));
  EXPECT_THAT(desk.type(":alternative"), HasSubstr("disabled"));
  // /KX-CATPOS-BGR is the assembly that holds the part during placing. Picking from it is refused,
  // and the ok on the same line still ends the load.
  EXPECT_THAT(desk.type(":tbgr-in-memory (pick \"/KX-CATPOS-BGR/plain\") ok"),
              HasSubstr("belongs to the part that is being placed"));
  EXPECT_THAT(desk.paths(), ElementsAre("/own"));
  EXPECT_EQ(desk.pose("/own"), where);
  EXPECT_THAT(desk.seats(0, "firma/plain"), ElementsAre("50 40 12 up"));
  desk.expect_at_rest();
}

TEST(Load, WhatAnAbortLeftStaysAndIsNeverAdopted) {
  Desk desk;
  // Each abort leaves its assembly with the pin inside, one under /rig and one under the root, in
  // the way of the loads that follow.
  desk.run(load_pin + ":besitzer (pick \"/rig\") abort " + load_pin + "abort");
  EXPECT_TRUE(desk.host().screen.is_at_rest());
  desk.run(load_pin + pick({"h1.top"}));
  desk.fail("change_pa_owner");
  // The change of owner fails, so this pin stays under the root and ends up as /pin.
  EXPECT_THAT(desk.type(":besitzer (pick \"/rig\")"), HasSubstr("change_pa_owner failed"));
  EXPECT_THAT(desk.type(":besitzer (pick \"/KX-CATPOS-BGR\")"), HasSubstr("contain itself"));
  desk.run("ok " + load_pin + ":besitzer (pick \"/rig\") ok");
  // Both aborted pins are still there, in assemblies renamed with .1, so no later load took them
  // over. The other two are those ended with ok.
  EXPECT_THAT(desk.paths(),
              testing::UnorderedElementsAre("/rig/KX-CATPOS-BGR.1/pin", "/KX-CATPOS-BGR.1/pin",
                                            "/pin", "/rig/pin.1"));
}

// Other modules call the load procedures by name; so may a user at the console.
TEST(Load, AProcedureCalledOnItsOwnLeavesASoundModel) {
  Desk desk;
  desk.run(load_pin + pick({"h1.top"}) + "ok");
  const std::string aborted = "kx-catalog-modul::kx-catalog-laden-nach-neu 1 abort ";
  desk.run(aborted + "WpFromRefsystStandardPart " + aborted + "cancel");
  EXPECT_THAT(desk.paths(), ElementsAre("/pin"));
  desk.expect_at_rest();

  desk.run(load_pin + "abort kx-catalog-modul::kx-catalog-laden-nach-auswahl");
  desk.run("kx-catalog-modul::kx-catalog-laden-nach-neu 1 (choose \"firma/pin\") " + load_pin +
           pick({"h2.top"}) + "ok");
  // The pins inside a KX-CATPOS-BGR assembly come from loads that no ok finished; /pin and /pin.1
  // stand free because their dialogs were ended.
  EXPECT_THAT(desk.paths(),
              testing::UnorderedElementsAre("/pin", "/pin.1", "/KX-CATPOS-BGR.1/pin.1",
                                            "/rig/sub/KX-CATPOS-BGR/pin.1"));
  EXPECT_THAT(desk.seats(), testing::Contains("80 20 10 up"));

  // Inside a dialog, the procedure's wrapping renames the dialog's own assembly, which still goes.
  desk.run(load_pin + pick({"h3.top"}) +
           "kx-catalog-modul::kx-catalog-laden-nach-neu 1 (choose \"firma/pin\") ok");
  EXPECT_THAT(desk.seats(), testing::Contains("50 40 10 up"));
  EXPECT_THAT(desk.paths(), testing::Contains("/pin.2"));

  // What it loaded after the dialog's checkpoint goes when the dialog takes its load back.
  const std::string before = desk.model();
  EXPECT_THAT(desk.type(load_pin + "kx-catalog-modul::kx-catalog-laden-zuletzt\n:tbgr-in-memory " +
                        "(pick \"/pin.3\")"),
              HasSubstr("went with the load that was taken back"));
  EXPECT_EQ(desk.model(), before);
  EXPECT_FALSE(desk.dialog_is_open());
}

TEST(Load, ProposesTheOwnerThatTheSwitchesAskFor) {
  // The first load names /rig, the second names no owner. With no switch the second goes to the
  // root, with the current owner to /rig/sub, and with both switches the last owner wins, which
  // gives /rig/pin.1.
  const std::pair<const char*, Texts> cases[] = {
      {"", {"/rig/pin", "/pin"}},
      {"(:propose-current-owner t)", {"/rig/sub/pin", "/rig/pin"}},
      {"(:propose-current-owner t :propose-last-owner t)", {"/rig/pin", "/rig/pin.1"}}};
  for (const auto& [settings, paths] : cases) {
    Desk desk(rig_model, settings);
    desk.run(load_pin + ":besitzer (pick \"/rig\") ok " + load_pin + "ok");
    EXPECT_EQ(desk.paths(), paths);
  }
}

TEST(Load, AReadOnlyOwnerFallsBackToTheRoot) {
  Desk desk(rig_model, "(:propose-current-owner t)");
  desk.run(load_pin + "ok");
  // The procedure is called directly with a read-only owner, so the fallback is its own and not
  // that of a dialog row.
  desk.host().environment.funcall("kx-catalog-laden-nach-neu", {{}, desk.object("/bought")});
  EXPECT_THAT(desk.output(), HasSubstr("Read-only: /bought"));
  EXPECT_THAT(desk.paths(), testing::Contains("/KX-CATPOS-BGR/pin"));
}

}  // namespace
}  // namespace standin
