/*
 * Replaces placed catalog parts by others and checks which instances change, where the new ones
 * stand, what they are named and which situation they record. The fixture loads three pins for the
 * Replace tests to pick from; the other tests build their own rig. A command is typed up to ok,
 * which completes the change, while a cancel or a refusal must leave the model text as it was. The
 * chain test takes its expected poses from freshly loaded parts instead of fixed numbers.
 */
#include "desk.h"

namespace standin {
namespace {

const std::string load_stud = ":p-quelle (choose \"firma/stud\") ";

// Two pins in the rig and one under the root, all placed by their second situation.
struct Replace : testing::Test {
  // The order of loading fixes the names that the tests pick: /rig/pin upright at 20 20 10,
  // /rig/pin.1 upside down at 80 20 0, and /pin at 50 40 10, turned by 30.
  Replace() {
    desk.run(load_pin + ":alternative :besitzer (pick \"/rig\") :ka" +
             pick({"h1.top", "h2.bottom"}) + "ok " + load_pin + ":alternative :ka" +
             pick({"h3.top"}) + ":z30 ok");
  }

  Desk desk;
};

TEST_F(Replace, OnlyThePickedInstancesWithTheIntegerOne) {
  EXPECT_THAT(
      desk.run("ReplaceStandardPart (pick \"/rig/pin.1\" \"/pin\")" + load_stud + "(panel)"),
      testing::AllOf(HasSubstr("Replace picked instances"), Not(HasSubstr("In assembly"))));
  // Until ok a single stud is found, in the place of the first pick; the second pin follows with
  // ok.
  EXPECT_THAT(desk.seats(2, "firma/stud"), ElementsAre("80 20 0 down"));
  desk.run("ok");
  EXPECT_THAT(desk.paths(), ElementsAre("/rig/pin"));
  EXPECT_THAT(desk.paths("firma/stud"), ElementsAre("/rig/stud", "/stud"));
  EXPECT_THAT(desk.seats(2, "firma/stud"), ElementsAre("80 20 0 down", "50 40 10 up turned 30"));
  EXPECT_EQ(desk.host().model.node(desk.object("/rig/stud")).situation, Value(2));
  desk.expect_at_rest();
}

TEST_F(Replace, AllInstancesWithTheSameAdjustment) {
  // One pin is picked, yet all three go. The shift runs along the axis of each part: 10 becomes 12
  // for those pointing up, and 0 becomes -2 for the one pointing down.
  desk.run("kx-catpos-part-ersetzen-ex :einzeln 1.0 :ziel (pick \"/rig/pin\")" + load_stud +
           ":translate (move :by " + direction(0, 0, 2) + ") ok");
  EXPECT_THAT(desk.paths(), IsEmpty());
  EXPECT_THAT(desk.seats(2, "firma/stud"),
              ElementsAre("20 20 12 up", "80 20 -2 down", "50 40 12 up turned 30"));
  desk.expect_at_rest();
}

TEST_F(Replace, AllWithinAnAssemblyAlsoWhenPickedAfterTheLoad) {
  // The later choice, the stud, takes the place of the plain part, and the pin is picked only
  // after it. /pin lies outside /rig and so stays.
  desk.run(
      "ReplaceSharedStandardPart :in-baugruppe (pick \"/rig\") :p-quelle (choose \"firma/plain\")" +
      load_stud + ":ziel (pick \"/rig/pin\") ok");
  EXPECT_THAT(desk.paths(), ElementsAre("/pin"));
  EXPECT_THAT(desk.seats(2, "firma/stud"), ElementsAre("20 20 10 up", "80 20 0 down"));
  desk.expect_at_rest();
}

// Its reference system, else its frame, takes the old one's situation 2, and it records none: a
// situation 1 that is not its frame does not seat it.
TEST_F(Replace, ANewPartWithoutThatSituationIsSeatedByItsReferenceSystemElseItsFrame) {
  // The only situation of the sleeve lies 3 below its frame, so seating by it would lift the frame
  // from 10 to 13.
  desk.files().write("home/catalog/firma/sleeve.entry",
                     R"((part "sleeve" (situation :origin (0 0 -3))))");
  const std::tuple<std::string, std::string, const char*> cases[] = {
      {"/rig/pin.1", "firma/plain", "80 20 0 down"},
      {"/pin", "firma/sleeve", "50 40 10 up turned 30"}};
  for (const auto& [target, entry, seat] : cases) {
    SCOPED_TRACE(entry);
    desk.run("ReplaceStandardPart (pick \"" + target + "\") :p-quelle (choose \"" + entry +
             "\") ok");
    EXPECT_THAT(desk.seats(0, entry), ElementsAre(seat));
    EXPECT_EQ(desk.host().model.node(desk.object(desk.paths(entry).front())).situation, Value());
  }
}

TEST_F(Replace, ARefusalOrACancelLeavesTheModelAsItWas) {
  const std::string before = desk.model();
  const std::string start = "ReplaceSharedStandardPart (pick \"/pin\") ";
  // An empty choice ends the command like a cancel. While the command is open the new part sits in
  // /KX-CATPOS-BGR, where it can be picked as a target; that refuses the whole command, /pin
  // included.
  const std::tuple<std::string, const char*, const char*> cases[] = {
      {start + load_stud + "cancel", "", ""},
      {start + load_stud + ":p-quelle (choose)", "", ""},
      {start + "ok", "", "no new part"},
      {start + ":p-quelle (choose \"firma/pin\") ok", "", "by itself"},
      {start + load_stud + ":ziel (pick \"/pin\" \"/KX-CATPOS-BGR/stud\") ok", "", "by itself"},
      {start + load_stud + ":ziel (pick \"/pin\" \"/KX-CATPOS-BGR\") ok", "", "by itself"},
      {start + load_stud + "ok", "create workplane", "no new part"},
      {start + load_stud + "ok", "replace", "nothing was replaced"},
  };
  for (const auto& [input, failing, error] : cases) {
    SCOPED_TRACE(input);
    // failing is a plain pointer, so the std::string is needed to compare the text and not the
    // address.
    desk.fail(failing, 2, failing == std::string("replace") ? 2 : 0);
    EXPECT_THAT(desk.type(input),
                *error ? testing::Matcher<std::string>(HasSubstr(error)) : IsEmpty());
    EXPECT_EQ(desk.model(), before);
    desk.expect_at_rest();
  }
}

TEST_F(Replace, LeavesOtherInstancesTheirAttributesAndTakesAFreedName) {
  desk.run("LoadStandardPart (choose \"firma/stud\") ok");
  Model& model = desk.host().model;
  const List own{"firma/stud", "12 Nm"};
  model.set_attributes(desk.object("/stud"), own);
  model.rename(desk.object("/stud"), "earlier");
  // The pin to be replaced now holds the very name its successor wants. That name has to be free
  // by the time the new part gets its own, or a counter would be added to it.
  model.rename(desk.object("/pin"), "stud");
  desk.run("ReplaceSharedStandardPart (pick \"/rig/pin\")" + load_stud + "ok");
  EXPECT_EQ(model.node(desk.object("/earlier")).attributes, Value(own));
  EXPECT_THAT(desk.paths("firma/stud"),
              ElementsAre("/rig/stud", "/rig/stud.1", "/earlier", "/stud"));
}

TEST(ReplaceShared, OnceInASharedAssemblyAndNeverInAReadOnlyOne) {
  const std::string shared =
      R"((assembly "a" :contents "s" (part "old" :contents "old" :situation "1" (situation :origin (0 0 9)) (reference :origin (1 0 0))))
                                (assembly "b" :contents "s" :origin (0 0 50)))";
  const std::string input =
      "ReplaceSharedStandardPart (pick \"/a/old\" \"/b/old\")" + load_stud + "ok";
  Desk desk(rig_model_with(shared));
  // Both picks reach the same part through the shared contents, so it is replaced and counted
  // once.
  EXPECT_THAT(desk.run(input), HasSubstr("Replaced 1 instance."));
  // The 50 is the origin of b and the 1 that of the old reference system; the 9 of the old
  // situation does not enter.
  EXPECT_EQ(desk.host().model.global(desk.object("/b/stud")).origin, (Vec3{1, -3, 50}));

  // The part in /c is not picked but has the same contents, so it is a target too, and its
  // read-only owner stops the replacement of the others as well.
  Desk locked(
      rig_model_with(shared + R"((assembly "c" :read-only t (part "old" :contents "old")))"));
  const std::string before = locked.model();
  EXPECT_THAT(locked.type(input), HasSubstr("the owner of /c/old is read-only"));
  EXPECT_EQ(locked.model(), before);
}

TEST(ReplaceShared, NeverByContentsThatWouldContainThemselves) {
  Desk desk;
  desk.files().write("home/catalog/firma/kit.entry", R"((assembly "kit" (part "inner")))");
  desk.run("LoadStandardPart (choose \"firma/kit\") ok");
  const std::string before = desk.model();
  EXPECT_NE(
      desk.type("ReplaceStandardPart (pick \"/kit/inner\") :p-quelle (choose \"firma/kit\") ok"),
      "");
  EXPECT_EQ(desk.model(), before);
}

// A chain of replacements through a nut, which has no situation 2: each new part records the
// situation that seated it, none where its frame did, and so stands where a fresh part of its kind
// seated alike stands. The chain starts from a single part, from one placed again and from a part
// of a row, in a turned and nested assembly, and the model is saved and read again at each step.
TEST(ReplaceChain, EachPartStandsWhereAFreshOneOfItsKindStands) {
  struct Kind {
    std::string entry;  // as it is chosen
    std::string name;   // of its instance
  };
  const Kind m6{R"("normteile/screws/din933" "M6x20")", "din933-m6x20"};
  const Kind chain[] = {{R"("normteile/nuts/din934-m6")", "din934-m6"},
                        {R"("normteile/screws/din933" "M8x25")", "din933-m8x25"},
                        {R"("normteile/screws/din933" "M10x30")", "din933-m10x30"}};
  const auto load = [](const std::string& command, const Kind& kind) {
    return command + " (choose " + kind.entry + ") :besitzer (pick \"/rig/sub\") :ka ";
  };
  // Where a fresh part of the kind stands on h1.
  const auto fresh = [&](const Kind& kind, const std::string& alternative) {
    // A new desk for each call lets the part take its plain name, without a counter, which the
    // path below relies on.
    Desk desk;
    desk.run(load("LoadStandardPart", kind) + pick({"h1.top"}) + alternative + "ok");
    return desk.pose("/rig/sub/" + kind.name);
  };
  const std::string placed_again = "CopyStandardPart (pick \"/rig/sub/din933-m6x20\")";
  // All three starts bring an M6 screw to h1: directly, from h3 by placing it again, and as the
  // second of a row that runs from h2 at x 80 back by 60 to 20.
  const std::pair<std::string, std::string> starts[] = {
      {load("LoadStandardPart", m6) + pick({"h1.top"}) + ":alternative ok", "din933-m6x20"},
      {load("LoadStandardPart", m6) + pick({"h3.top"}) + ":alternative ok " + placed_again +
           pick({"h1.top"}) + "ok",
       "din933-m6x20"},
      {load("LoadLinearStandardPart", m6) + pick({"h2.top"}) + ":alternative :ri (direction " +
           direction(-1, 0, 0) + ") :abstand 60 :anzahl 2 ok",
       "din933-m6x20.1"},
  };
  const std::string in_situation_2 = fresh(m6, ":alternative ");
  for (const auto& [start, first] : starts) {
    SCOPED_TRACE(start);
    Desk desk;
    desk.run(start);
    std::string target = "/rig/sub/" + first;
    EXPECT_EQ(desk.pose(target), in_situation_2);
    EXPECT_EQ(desk.host().model.node(desk.object(target)).situation, Value(2));
    for (const Kind& kind : chain) {
      SCOPED_TRACE(kind.name);
      desk.run("ReplaceStandardPart (pick \"" + target + "\") :p-quelle (choose " + kind.entry +
               ") ok");
      desk.restart();
      target = "/rig/sub/" + kind.name;
      // The fresh part is loaded without the alternative: situation 2 is lost at the nut, and the
      // screws after it do not get it back.
      EXPECT_EQ(desk.pose(target), fresh(kind, ""));
      EXPECT_EQ(desk.host().model.node(desk.object(target)).situation, Value());
    }
    desk.expect_at_rest();
  }
}

// A trailing number may be a size, so the counter that makes a name unique goes after all of it,
// also beside names that an earlier rule numbered otherwise.
TEST(Names, KeepTheirSizeWhenTheyAreMadeUnique) {
  const std::string washer = "normteile/washers/din125-6.4";
  const std::string load = "LoadStandardPart (choose \"" + washer + "\") ";
  const std::string earlier = " :attributes (\"" + washer + "\"))";
  // The attributes make both old parts count as this washer. The name ending in 6.1 is what comes
  // out when the .4 of the size is taken for a counter.
  Desk desk(rig_model_with("(assembly \"old\" (part \"din125-6.4\"" + earlier +
                           " (part \"din125-6.1\"" + earlier + ")"));
  desk.run(load + ":besitzer (pick \"/old\") ok");
  desk.run(load_pin + pick({"h1.top", "h2.top", "h3.top"}) + "ok");
  desk.run("ReplaceSharedStandardPart (pick \"/pin\") :p-quelle (choose \"" + washer + "\") ok");
  // The first washer takes the next free counter, .3; the second is made unique from that whole
  // name and so ends in .3.1.
  desk.run(load + pick({"c1.top", "c2.top"}) + "ok");
  EXPECT_THAT(desk.paths(washer),
              ElementsAre("/old/din125-6.4", "/old/din125-6.1", "/old/din125-6.4.1", "/din125-6.4",
                          "/din125-6.4.1", "/din125-6.4.2", "/din125-6.4.3", "/din125-6.4.3.1"));
}

}  // namespace
}  // namespace standin
