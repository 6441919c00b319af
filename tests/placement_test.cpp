/*
 * Checks where the seats of loaded parts end up when edges, cones, points or hole patterns are
 * chosen and then shifted, turned, copied or refused by the host. Simple cases are rows of typed
 * input and expected seats, which one helper runs on a fresh desk for each row. Tests that need
 * injected failures, panel text or several steps drive a desk themselves, and there the state left
 * by one input is the start of the next. A seat reads as x, y and z, then the direction, then a
 * turn if there is one.
 */
#include "desk.h"

namespace standin {
namespace {

// These fragments begin with a blank because they are also appended to options that end without
// one, as in ":z30" + h1_h2.
const std::string h1 = " :ka" + pick({"h1.top"});
const std::string h1_h2 = " :ka" + pick({"h1.top", "h2.top"});
const std::string on_top = " :ae_flaeche" + pick({"top"});
const std::string p1 = point(1, 1, 10);
const std::string p2 = point(2, 2, 10);
const std::string p3 = point(3, 3, 10);

struct Case {
  std::string input;
  Texts seats;
  // Which of the entry's situations the seat is measured at. Rows that step :alternative once
  // expect 2 instead of 1, and the rows for firma/plain use 0.
  int situation = 1;
  std::string entry = "firma/pin";
};

// The helper adds the load command and the final ok itself, so a row holds only what is typed
// between them. The expected seats are compared in order, and the desk must be at rest after the
// ok.
void expect_seats(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Desk desk;
    desk.run("LoadStandardPart (choose \"" + c.entry + "\") " + c.input + " ok");
    EXPECT_EQ(desk.seats(c.situation, c.entry), c.seats);
    desk.expect_at_rest();
  }
}

TEST(Placement, OnEdgesAndCones) {
  // The second pick names h1 again, yet the expected seats hold it once and still in first place.
  const std::string more =
      "(pick \"/rig/sub/plate:h1.top\" :more t) (pick \"/rig/sub/plate:h2.top\" "
      "\"/rig/sub/plate:h1.top\" :more t) ";
  // Turns add up, so :z45 and :z180 give 225. The :positioning row turns about an axis through the
  // first seat: the second lies 60 along x from it, and a quarter turn takes that offset to y,
  // from 80 20 to 20 80.
  expect_seats({
      {h1_h2 + ":ka" + pick({"h3.bottom"}), {"50 40 0 down"}},
      {more, {"20 20 10 up", "80 20 10 up"}},
      {more + ":abst 1", {"20 20 11 up", "80 20 11 up"}},
      {h1_h2 + ":abst 5 :con" + pick({"c2.cone", "c1.cone"}), {"80 70 15 up", "20 70 15 up"}},
      {":alternative :con" + pick({"c1.cone", "c2.cone"}), {"20 70 10 up", "80 70 10 up"}, 2},
      {":z30" + h1_h2, {"20 20 10 up turned 30", "80 20 10 up"}},
      {h1_h2 + ":z45 :z180", {"20 20 10 up turned 225", "80 20 10 up turned 225"}},
      {h1_h2 + ":positioning (move :by " + direction(0, 0, 3) + ":turn 90 :about " +
           direction(0, 0, 1) + ")",
       {"20 20 13 up turned 90", "20 80 13 up turned 90"}},
      {h1_h2 + ":abst 2", {"20 20 12 up", "80 20 12 up"}, 0, "firma/plain"},
  });
}

TEST(Placement, EveryInstanceStandsAtTheDistanceThatThePanelShows) {
  // A new distance replaces the old one: 10 and then 15 above the top at 10 gives 25, not 35.
  // After :y180 the distance counts the other way, so 10 gives 0 and 4 gives 6. Three steps of
  // :alternative end at situation 2 as one step does, since the two alternate.
  expect_seats({
      {h1_h2 + ":abst 10 :abst 15", {"20 20 25 up", "80 20 25 up"}},
      {h1 + ":abst 10 :abst :off", {"20 20 10 up"}},
      {h1 + ":abst 10 :abst :off :abst :on :abst :on", {"20 20 20 up"}},
      {":abst 10" + on_top + p1 + p2, {"1 1 20 up", "2 2 20 up"}},
      {h1_h2 + ":abst 10 :alternative :alternative :alternative",
       {"20 20 20 up", "80 20 20 up"},
       2},
      {h1_h2 + ":abst 10 :y180", {"20 20 0 down turned 180", "80 20 0 down turned 180"}},
      {h1 + ":abst 10 :y180 :abst 4 :ka" + pick({"h2.top"}), {"80 20 6 down turned 180"}},
      {h1 + ":abst 10 :next :abst 15 :ka" + pick({"h2.top"}), {"20 20 20 up", "80 20 25 up"}},
  });
}

TEST(Placement, AFailedMoveIsNotBooked) {
  Desk desk;
  desk.run(load_pin + h1_h2 + ":abst 2");
  desk.fail("move or turn", 2);
  EXPECT_THAT(desk.type(":abst 10 :y180"), HasSubstr("move or turn failed"));
  // The pins still stand at 12, from the distance of 2. Had the failed 10 been booked, a move by
  // the difference to 15 would add only 5 and end at 17 instead of 25.
  desk.run(":abst 15 ok");
  EXPECT_THAT(desk.seats(), ElementsAre("20 20 25 up", "80 20 25 up"));
}

TEST(Placement, OnPoints) {
  // :not_last takes places from the end but stops at one: three of them on three seats leave the
  // first. In the turned row a distance of 3 gives 10 - 3 = 7.
  expect_seats({
      {":ae_flaeche" + pick({"under"}) + p1 + p2 + p3 + ":not_last",
       {"1 1 10 down", "2 2 10 down"}},
      {h1_h2 + ":pospkt" + p1, {"1 1 10 up"}},
      {on_top + p1 + ":not_last :not_last :pospkt" + p2, {"2 2 10 up"}},
      {on_top + p1 + h1_h2 + ":pospkt" + p2, {"20 20 10 up", "80 20 10 up", "2 2 10 up"}},
      {on_top + p1 + h1_h2 + ":pospkt" + p2 + ":not_last :not_last :not_last", {"20 20 10 up"}},
      {h1 + ":abst 3 :y180 :pospkt" + p1 + p2, {"1 1 7 down turned 180", "2 2 7 down turned 180"}},
      {h1 + ":y180 :pospkt" + p1 + p2,
       {"1 1 10 down turned 180", "2 2 10 down turned 180"},
       0,
       "firma/plain"},
      {":ae_flaeche" + pick({"under"}) + h1 + ":ae_flaeche (pick)" + p1, {"1 1 10 down"}},
  });
}

// Far out a step of 1 mm vanishes in the rounding, so that the three points of a seat coincide.
TEST(Placement, FarOutPointsStillGiveASeat) {
  Desk desk;
  // Near 1e16 neighbouring doubles are 2 apart, so adding 1 gives the same number again.
  desk.run(load_pin + ":pospkt (1e16 0 0) (1e300 1e300 0) (-1e300 0 1e16) ok");
  const Model& model = desk.host().model;
  const std::vector<Object> instances = desk.instances();
  // Must stop the test on failure, since the loop below indexes three instances.
  ASSERT_EQ(instances.size(), 3);
  for (const auto& [instance, x] :
       {std::pair{instances[0], 1e16}, {instances[1], 1e300}, {instances[2], -1e300}}) {
    // The instance's global frame times the situation in its contents gives the seat in global
    // coordinates.
    const Frame seat = model.global(instance) * model.contents(instance).situations.at(0);
    EXPECT_DOUBLE_EQ(seat.origin.x, x);
    // Coinciding points give no direction of their own, so the axes must still come out with
    // length 1 and at right angles.
    EXPECT_DOUBLE_EQ(length(seat.u), 1);
    EXPECT_NEAR(dot(seat.u, seat.v), 0, 1e-9);
  }
  desk.expect_at_rest();

  // A point that the host refuses is shown, and the dialog goes on without it.
  desk.fail("seat on points", 1, 1);
  EXPECT_THAT(desk.type(load_pin + on_top + p1 + p2), HasSubstr("seat on points failed"));
  desk.run(p3 + "ok");
  // The three far-out pins are still in the model, so the list holds more than these two.
  EXPECT_THAT(desk.seats(), testing::IsSupersetOf({"1 1 10 up", "3 3 10 up"}));
  // Three from the first load and two from the second: the refused point leaves no instance
  // behind.
  EXPECT_EQ(desk.instances().size(), 5);
  desk.expect_at_rest();
}

TEST(Placement, AFailedCopyDropsOnlyItsOwnPlace) {
  Desk desk;
  desk.fail("create_multiple_pa");
  EXPECT_THAT(desk.type(load_pin + ":abst 1" + on_top + p1 + p2 + p3),
              HasSubstr("create_multiple_pa failed"));
  // The loaded instance takes the first point, so the first copy, the one that fails, was meant
  // for the second. The third is still made, and the distance of 1 holds for both.
  EXPECT_THAT(desk.seats(), ElementsAre("1 1 11 up", "3 3 11 up"));

  desk.fail("seat on cone");
  EXPECT_THAT(desk.type(":con" + pick({"c1.cone", "c2.cone"})),
              HasSubstr("cannot be seated in this cone"));
  // With the first cone refused, the part stays at its earlier point and the second instance is
  // gone.
  EXPECT_THAT(desk.seats(), ElementsAre("1 1 11 up"));
  desk.fail("seat on cone", 1, 1);
  EXPECT_THAT(desk.type(":con" + pick({"c1.cone", "c2.cone"})),
              HasSubstr("cannot be seated in this cone"));
  // Now the first cone succeeds and the second is refused, so only the seat in c1 is left.
  EXPECT_THAT(desk.seats(), ElementsAre("20 70 11 up"));
}

TEST(Next, KeepsWhatWasPlacedAndStartsAfresh) {
  expect_seats({
      {h1_h2 + ":next :ka" + pick({"h3.top"}), {"20 20 10 up", "80 20 10 up", "50 40 10 up"}},
      {h1 + ":alternative :next", {"20 20 10 up", "20 20 10 up"}, 2},
      {":ae_flaeche" + pick({"under"}) + p1 + p2 + ":next :pospkt" + p3,
       {"1 1 10 down", "2 2 10 down", "3 3 10 down"}},
  });

  Desk desk;
  desk.run(load_pin + h1_h2 + ":next :next" + h1 + "cancel");
  EXPECT_THAT(desk.paths(), ElementsAre("/pin", "/pin.1", "/pin1"));
  // A size at the end of the name stays as it is.
  const std::string din933 = "normteile/screws/din933";
  desk.run("LoadStandardPart (choose \"" + din933 + "\" \"M8x25\")" + h1 + ":next" + h1 + ":next" +
           h1 + "ok");
  // A bare number as in /pin1 would turn x25 into x251, so a hyphen comes before it here.
  EXPECT_THAT(desk.paths(din933),
              ElementsAre("/din933-m8x25", "/din933-m8x25-1", "/din933-m8x25-1-1"));
  desk.fail("create_multiple_pa");
  EXPECT_THAT(desk.type(load_pin + ":next"), HasSubstr("create_multiple_pa failed"));
  // Three pins from the first session and the one just loaded; the failed :next adds none.
  EXPECT_EQ(desk.paths().size(), 4);
  desk.expect_at_rest();
}

TEST(HolePatterns, APartWithoutOneFillsTheHoles) {
  // The wall is picked at height 2, nearer the lower end of the hole, so the pins hang from the
  // underside at 0 and a distance of 1 gives -1. A pin has no pattern of its own, so the -lb
  // options in the last row change nothing.
  expect_seats({
      {":pattern-face" + pick({"top"}),
       {"20 20 10 up", "80 20 10 up", "50 40 10 up", "20 70 10 up", "80 70 10 up"}},
      {h1_h2 + ":zvx-pattern-face (pick \"/rig/sub/plate:h1.wall\" :at " + point(20, 20, 2) +
           ") :abst 1",
       {"80 20 -1 down", "20 20 -1 down"}},
      {":zvx-pattern-face" + pick({"h3.wall"}) + ":wechseln-lb :on :alternative-lb",
       {"50 40 10 up"}},
  });
  Desk desk;
  EXPECT_THAT(desk.type(load_pin + h1_h2 + ":pattern-face" + pick({"side"})),
              HasSubstr("neither a hole pattern nor a circular edge"));
  EXPECT_THAT(desk.seats(), ElementsAre("20 20 10 up"));
}

// A second plate where the first one lies, with holes at these places.
std::string target(const Texts& places) {
  // Seats are read in this plate's own coordinates despite its tilted frame: a part centred on the
  // bore at a distance of 4 reads 32 32 14.
  std::string form =
      R"((part "target" :origin (92 3.2 9.6) :u (-1 0 0) :v (0 -0.8 0.6) (face "top" :origin (0 0 10)) (face "under" :v (0 -1 0))
                        (hole "bore" :origin (32 32 10) :diameter 30 :depth 10))";
  // The place serves as both name and coordinates: "0 64" makes a hole of that name at 0 64 10.
  for (const std::string& place : places)
    form += "(hole \"" + place + "\" :origin (" + place + " 10) :diameter 11 :depth 10)";
  return rig_model_with(form + ")");
}

const std::string bearing = "normteile/bearings/flange-204";
const std::string load_bearing = "LoadStandardPart (choose \"" + bearing + "\") ";
const std::string on_target = " :pattern-face (pick \"/target:top\") ";

TEST(HolePatterns, TheBearingLandsInEachAlternativeAndOnEitherSide) {
  Desk desk(target({"0 0", "64 0", "0 64", "64 64"}));
  // The steps share one desk, so options carry over. One :alternative-lb gives 90, two more give
  // 270, and the fourth comes back to 0. The centre 32 32 is the middle of the four holes.
  const std::pair<std::string, std::string> steps[] = {
      {load_bearing + ":y180 :abst 4 :ae_flaeche (pick \"/sketch\")" + on_target, "32 32 14 up"},
      {":ae_flaeche :pattern-face :alternative-lb", "32 32 14 up turned 90"},
      {":abst 0 :alternative-lb :alternative-lb", "32 32 10 up turned 270"},
      {":alternative-lb :wechseln-lb :on", "32 32 0 down"},
      {":wechseln-lb :off :umkehren-lb :on", "32 32 21 down"},
      {":umkehren-lb :off :abst 6", "32 32 16 up"},
      {":abst :off :alternative-lb :pattern-face (pick \"/target:under\")",
       "32 32 0 down turned 270"},
      {":pospkt" + p1 + ":wechseln-lb :off :alternative-lb", "1 1 10"},
  };
  for (const auto& [input, seat] : steps) {
    desk.run(input);
    // "1 1 10" has just six characters and names no direction, so it is compared as a prefix;
    // longer seats must match in full.
    EXPECT_THAT(desk.seats(1, bearing),
                ElementsAre(seat.size() > 6 ? testing::Matcher<std::string>(seat)
                                            : testing::StartsWith(seat)))
        << input;
    // The panel offers alternatives only while the bearing lies on the pattern, which the seats
    // beginning with 32 stand for.
    EXPECT_EQ(desk.run("(panel)").find("Alternative") != std::string::npos, seat.starts_with("32"));
  }
}

// The user picked holes for the bearing's own pattern to be laid on, so that it was not is said.
TEST(HolePatterns, ABearingOnAHoleOfNoPatternSitsOnItsRimAndSaysSo) {
  const std::string notice =
      "The pick gives no hole pattern, so the part is seated on the rim of each hole, not by its "
      "own pattern.\n";
  Desk desk(target({"0 0", "64 0", "0 64", "64 64"}));
  EXPECT_THAT(desk.run(load_bearing + ":zvx-pattern-face" + pick({"h3.wall"})), HasSubstr(notice));
  EXPECT_THAT(desk.seats(1, bearing), ElementsAre("50 40 10 up"));
  // No notice where the bearing's own pattern is laid on, nor below for a pin, which has none to
  // lay.
  EXPECT_THAT(desk.run(on_target + "ok"), Not(HasSubstr(notice)));
  EXPECT_THAT(desk.run(load_pin + ":zvx-pattern-face" + pick({"h3.wall"}) + "ok"),
              Not(HasSubstr(notice)));
  EXPECT_THAT(desk.seats(), ElementsAre("50 40 10 up"));
}

TEST(HolePatterns, FitOnlyWithinAHundredthOfAMillimetre) {
  // The first corner is off by 0.008 and fits, the second by 0.05 and does not.
  for (const auto& [corner, fits] :
       {std::pair{"64.008 64", true}, {"64.05 64", false}, {"32 90", false}}) {
    Desk desk(target({"0 0", "64 0", "0 64", corner}));
    desk.run(load_bearing);
    const Texts before = desk.seats(1, bearing);
    EXPECT_EQ(desk.type(on_target).find("does not fit") == std::string::npos, fits) << corner;
    // A refused pattern must leave the bearing where it stood, so the seat is compared with the
    // one before the pick.
    EXPECT_EQ(desk.seats(1, bearing) != before, fits);
  }
}

TEST(HolePatterns, AMirroredPatternIsTurnedOverByItself) {
  // The part's third hole is at 0 12 and the target's at 0 -12, a mirror image that no turn in the
  // plane can match, only turning the part over.
  Desk desk(target({"0 0", "30 0", "0 -12"}));
  desk.files().write("home/catalog/firma/corner.entry", R"((part "corner" (situation)
    (hole "a" :origin (0 0 3) :diameter 9 :depth 3) (hole "b" :origin (30 0 3) :diameter 9 :depth 3) (hole "c" :origin (0 12 3) :diameter 9 :depth 3)))");
  desk.run("LoadStandardPart (choose \"firma/corner\")" + on_target);
  EXPECT_THAT(desk.run("(panel)"), HasSubstr("[x] Turn over"));
  EXPECT_THAT(desk.type(":umkehren-lb :off ok"), HasSubstr("do not fit this way up"));
  // The refused option leaves the part turned over. Its holes open at height 3, and that side now
  // lies on the top at 10, so its seat is at 13, facing down.
  EXPECT_THAT(desk.seats(1, "firma/corner"), ElementsAre("0 0 13 down"));
}

}  // namespace
}  // namespace standin
