/*
 * Types command lines into a desk and checks where the reference systems of parts, and the
 * workplanes made from them, end up. The tests join a command from the shared prefixes, run it and
 * read the model back, mostly as pose strings. Commands that must change nothing are checked by
 * comparing the text of the model before and after. Switches and unfinished commands outlive a
 * single input, so each test, and each row of the table, starts with a desk of its own.
 */
#include "desk.h"
#include "standin/addon/seats.h"

namespace standin {
namespace {

const std::string plate = "(pick \"/rig/sub/plate\") ";
const std::string by_positioning = "SetRefsystStandardPart " + plate;
const std::string workplanes = "WpFromRefsystStandardPart " + plate;

// Goes through global_seat, where desk.pose(path) takes the object itself, so a test can tell a
// moved reference system from a moved part.
std::string reference(Desk& desk, const std::string& path) {
  return desk.pose(global_seat(desk.host().model, desk.object(path), {}));
}

TEST(ReferenceSystem, FromAWorkplaneComesBackAsOneInTheSamePlace) {
  Desk desk(rig_model_with(R"((part "twin" :contents "plate"))"));
  // The plate is given as owner, yet the workplane turns up beside it as /rig/sub/back: a part
  // stands for the assembly that holds it.
  desk.run("kx-pnull-dialog :teil_bgr" + plate + "ok " + workplanes + ":name \"back\" :besitzer" +
           plate + "ok");
  const Model& model = desk.host().model;
  EXPECT_LT(length(model.global(desk.object("/rig/sub/back")).origin - Vec3{0, 0, 30}), 1e-9);
  EXPECT_LT(length(model.global(desk.object("/rig/sub/back")).u - Vec3{1, 0, 0}), 1e-9);
  EXPECT_EQ(desk.pose("/rig/sub/plate"), "0 0 0 up");
  EXPECT_TRUE(model.contents(desk.object("/twin")).reference);
}

TEST(ReferenceSystem, MovesByJustWhatThePositioningToolDid) {
  Desk desk;
  const std::string shift = " :translate (move :by " + direction(1, 2, 3) + ") ";
  // The second run starts from where the first left the reference system, so the shifts add up to
  // 2 4 6.
  desk.run(by_positioning + shift + "ok " + by_positioning + shift + "ok");
  EXPECT_EQ(reference(desk, "/rig/sub/plate"), "2 4 6 up");
  desk.expect_at_rest();

  // The switch outlives the cancel and holds for the next command. With it off, the part moves
  // backwards and its reference system stays put: 3 6 9 within the part, less 1 2 3, is still 2 4
  // 6.
  desk.run("kx-pnull-dialog :rueck :off cancel " + by_positioning + shift + "ok");
  EXPECT_EQ(reference(desk, "/rig/sub/plate"), "2 4 6 up");
  EXPECT_EQ(desk.pose("/rig/sub/plate"), "-1 -2 -3 up");

  desk.run("SetRefsystStandardPart (pick \"/rig\") :rekursiv :on :rueck :on " + shift + "ok");
  EXPECT_EQ(reference(desk, "/rig/sub/plate"), reference(desk, "/rig"));
}

TEST(ReferenceSystem, TheseLeaveTheModelAndTheCurrentWorkplaneAsTheyWere) {
  // A row holds the input, the operation made to fail and the text expected in the answer; an
  // empty last field demands no answer at all.
  const std::tuple<std::string, const char*, const char*> cases[] = {
      {by_positioning + "ok", "", ""},
      {by_positioning + ":teil_bgr (pick \"/rig\") :positioning (move :by (1 0 0)) cancel", "", ""},
      {"SetRefsystStandardPart (pick \"/rig\") :rekursiv :on ok", "", ""},
      {by_positioning + "abort", "", ""},
      {by_positioning + ":rekursiv cancel", "", "is disabled"},
      {by_positioning + ":positioning (move :by (1 0 0)) ok cancel", "create workplane",
       "no workplane to take"},
      {"SetRefsystStandardPart (pick \"/bought\") :positioning (move :by (1 0 0)) ok", "",
       "/bought is read-only"},
      {workplanes + ":name \"a\" :besitzer (pick \"/rig\") cancel", "", ""},
      {workplanes + "ok", "create workplane", "create workplane failed"},
      {workplanes + ":besitzer (pick \"/bought/motor\") ok", "", "/bought is read-only"},
      {workplanes + ":besitzer (pick \"/rig\") :name \"sketch\" :besitzer (pick \"/\") cancel", "",
       "already has an object"},
  };
  for (const auto& [input, failing, error] : cases) {
    SCOPED_TRACE(input);
    Desk desk;
    const std::string before = desk.model();
    desk.fail(failing);
    EXPECT_THAT(desk.type(input),
                *error ? testing::Matcher<std::string>(HasSubstr(error)) : IsEmpty());
    EXPECT_EQ(desk.model(), before);
    desk.expect_at_rest();
  }
}

TEST(Workplanes, ABadNameGivesWayToThePreviousOne) {
  Desk desk;
  desk.run(workplanes + ":name \"mine\" :name \"mine\"");
  for (const char* name : {"\"sketch\"", "\"rig/x\"", "\"..\"", "\"\""})
    EXPECT_NE(desk.type(std::string(":name ") + name), "");
  desk.run("ok");
  EXPECT_EQ(desk.host().model.current_workplane(), desk.object("/mine"));
  EXPECT_EQ(desk.pose("/mine"), "0 0 0 up");
}

TEST(Workplanes, ANameThatOnlyTheHostRefusesGivesWayToo) {
  Desk desk(rig_model_with(R"((part "p" (face "f") (workplane "in")))"));
  desk.run(workplanes + R"(:name "mine" :besitzer (pick "/p/in"))");
  EXPECT_THAT(desk.type(":name \"f\" ok"), HasSubstr("already has an object"));
  EXPECT_EQ(desk.pose("/p/mine"), "0 0 0 up");
  // A workplane has no contents of its own: what changed are those that hold it.
  EXPECT_TRUE(desk.host().modeller.is_marked_modified(desk.object("/p"), Aspect::contents));
}

TEST(Workplanes, TheOwnOneIsKnownThroughAnotherInstanceOfItsOwner) {
  Desk desk(rig_model_with(R"((assembly "a" :contents "s") (assembly "b" :contents "s"))"));
  // Both assemblies share their contents, so the plane put into /a also shows as /b/w1, and
  // picking that must count as picking the plane itself.
  desk.run(workplanes + R"(:besitzer (pick "/a") :besitzer (pick "/b/w1") ok)");
  EXPECT_EQ(desk.pose("/b/w1"), "0 0 0 up");
}

TEST(Workplanes, NextKeepsOneAndTheOwnOneStandsForItsParent) {
  Desk desk(rig_model_with(R"((workplane-set "set" :origin (1 1 1)))"));
  // Picking w1, the plane being made, as owner means its parent, the set. The cancel drops only
  // what was begun after the last :next, so w1 and w2 remain and w2 is current.
  desk.run(
      workplanes +
      ":besitzer (pick \"/set\") :besitzer (pick \"/set/w1\") :next :next (pick \"/rig\") cancel");
  EXPECT_EQ(desk.host().model.children(desk.object("/set")).size(), 2);
  EXPECT_EQ(desk.pose("/set/w2"), "0 0 0 up");
  EXPECT_EQ(desk.host().model.current_workplane(), desk.object("/set/w2"));
}

}  // namespace
}  // namespace standin
