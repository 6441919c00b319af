#include <ctime>

#include "desk.h"
#include "out_of_memory.h"

namespace standin {
namespace {

const std::string linear = "LoadLinearStandardPart (choose \"firma/pin\") ";
const std::string radial = "LoadRadialStandardPart (choose \"firma/pin\") ";
const std::string row = ":ri (direction " + direction(3, 0, 4) + ") :abstand 20 ";
const std::string circle =
    ":achse (axis " + point(20, 30, 0) + direction(0, 0, 7) + ") :winkel 60 ";

TEST(Patterns, ARowAndACircleStandWhereTheyShould) {
  const std::string seated = pick({"h1.top"}) + ":abst 2 :alternative ";
  const std::pair<std::string, Texts> cases[] = {
      {linear + seated + row + ":anzahl 4",
       {"20 20 12 up", "32 20 28 up", "44 20 44 up", "56 20 60 up"}},
      {radial + seated + circle + ":anzahl 6",
       {"20 20 12 up", "28.6603 25 12 up turned 60", "28.6603 35 12 up turned 120",
        "20 40 12 up turned 180", "11.3397 35 12 up turned 240", "11.3397 25 12 up turned 300"}},
      {linear + seated + ":con" + pick({"c1.cone"}) + row + ":abstand -5 :anzahl 2",
       {"20 70 12 up", "17 70 8 up"}},
      {radial + seated + ":con" + pick({"c1.cone"}) + circle + ":achse (axis) :anzahl 1",
       {"20 70 12 up"}},
      {linear + seated + ":y180 :pospkt" + point(1, 1, 1) + ":pospkt" + point(5, 5, 5) + row +
           ":anzahl 1",
       {"5 5 3 down turned 180"}},
      {linear + seated + ":neu :off :alternative :ae_flaeche" + pick({"top"}) + point(5, 5, 5) +
           row + ":anzahl 1",
       {"5 5 7 up"}},
      {radial + ":alternative :ae_flaeche" + pick({"under"}) + ":ka" + seated +
           ":alternative :ae_flaeche (pick)" + point(5, 5, 5) + circle + ":anzahl 1",
       {"5 5 3 down"}},
  };
  for (const auto& [input, seats] : cases) {
    SCOPED_TRACE(input);
    Desk desk;
    desk.run(input + " ok");
    EXPECT_EQ(desk.seats(2), seats);
    const Model& model = desk.host().model;
    EXPECT_EQ(model.node(desk.instances().back()).contents,
              model.node(desk.instances().front()).contents);
    for (const Object instance : desk.instances())
      EXPECT_EQ(model.node(instance).situation, Value(2));
    desk.expect_at_rest();
  }
}

// The parts of a row and of a circle record the situation that they were placed in, as a single
// part and its copy do, so that a replacement and a placing again seat them alike, also in a saved
// model read again. Situation 2 of each size sinks the head flush with the rim.
TEST(Patterns, AReplacementOrACopySeatsEveryPartAsItSeatsASinglePart) {
  const std::string screw = "(choose \"normteile/screws/din933\" \"M6x20\") ";
  const std::string seated = pick({"h1.top"}) + ":alternative ";
  const std::pair<std::string, Texts> cases[] = {
      {"LoadStandardPart " + screw + pick({"h1.top", "h2.top"}) + ":alternative ",
       {"50 40 10 up", "80 20 10 up"}},
      {"LoadLinearStandardPart " + screw + seated + ":ri (direction " + direction(1, 0, 0) +
           ") :abstand 60 :anzahl 2 ",
       {"50 40 10 up", "80 20 10 up"}},
      {"LoadRadialStandardPart " + screw + seated + ":achse (axis " + point(50, 20, 0) +
           direction(0, 0, 1) + ") :winkel 180 :anzahl 2 ",
       {"50 40 10 up", "80 20 10 up turned 180"}},
  };
  for (const auto& [input, seats] : cases) {
    SCOPED_TRACE(input);
    Desk desk;
    desk.run(input + "ok");
    desk.restart();
    desk.run(
        "ReplaceStandardPart (pick \"/din933-m6x20.1\") :p-quelle (choose "
        "\"normteile/screws/din933\" \"M8x25\") ok CopyStandardPart (pick \"/din933-m6x20\")" +
        pick({"h3.top"}) + "ok");
    EXPECT_EQ(desk.seats(2, "normteile/screws/din933"), seats);
    for (const Object instance : desk.instances("normteile/screws/din933"))
      EXPECT_EQ(desk.host().model.node(instance).situation, Value(2));
    desk.expect_at_rest();
  }
}

// Nor does a part without situations record one when it is placed again, so its model is saved
// as it was.
TEST(Patterns, APartWithoutSituationsRecordsNone) {
  Desk desk(rig_model_with(R"((part "plain" :contents "plain"))"));
  desk.run("CopyLinearStandardPart (pick \"/plain\")" + pick({"h1.top"}) + row +
           ":anzahl 2 ok CopyStandardPart (pick \"/plain\")" + pick({"h3.top"}) + "ok");
  EXPECT_THAT(desk.model(), testing::AllOf(HasSubstr("plain.1"), Not(HasSubstr(":situation"))));
}

TEST(Patterns, AskAgainForWhatIsMissingOrWrong) {
  Desk desk;
  const std::string before = desk.model();
  EXPECT_THAT(desk.type("kx-catalog-laden-linear-dialog ok"), HasSubstr("no part is loaded"));
  EXPECT_THAT(desk.type(":positioning (move :by (1 0 0))"), HasSubstr("nothing to position"));
  EXPECT_THAT(desk.type(linear + pick({"h1.top", "h2.top"})), HasSubstr("only one item"));
  EXPECT_THAT(desk.type(":ri (direction (0 0 0)) (direction (1 0 0)) ok"),
              testing::AllOf(HasSubstr("cannot be zero"),
                             HasSubstr("Spacing (:abstand), Count (:anzahl)")));
  desk.run(":anzahl");
  for (const char* count : {"0", "-1", "2.5"})
    EXPECT_THAT(desk.type(count), HasSubstr("not a positive integer"));
  desk.run("3 cancel");
  EXPECT_EQ(desk.model(), before);
  desk.expect_at_rest();
}

TEST(Patterns, AfterAFailedPatternTheOnePartIsKept) {
  Desk desk;
  EXPECT_THAT(desk.type(linear + pick({"h1.top"}) + row + ":anzahl 99999999999 ok"),
              HasSubstr("at most"));
  EXPECT_THAT(desk.seats(), ElementsAre("20 20 10 up"));
  desk.expect_at_rest();
}

// The processor time of this thread, of which other work on the machine takes no share.
double seconds_of_work() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Far out each copy must still leave every position finite, which is checked by what the copy
// adds: a row there takes as long as one near the origin, not the square of its count.
TEST(Patterns, ARowFarOutTakesAsLongAsOneNearBy) {
  const auto seconds_for = [](const std::string& spacing) {
    double fastest = 1e9;
    for (int round = 0; round < 2; ++round) {
      Desk desk;
      desk.run(linear + ":ri (direction (1 2 3)) :abstand " + spacing);
      const double start = seconds_of_work();
      desk.run(":anzahl 3000 ok");
      fastest = std::min(fastest, seconds_of_work() - start);
      EXPECT_EQ(desk.instances().size(), 3000);
    }
    return fastest;
  };
  EXPECT_LT(seconds_for("1e303"), 4 * seconds_for("20"));
}

// As under a limit of the address space: what a pattern that runs out of memory took comes back,
// so that the one part is integrated and the session can go on, again and again.
TEST(Patterns, APatternForWhichTheMemoryRanOutGivesBackWhatItTook) {
  Desk desk;
  const auto run_out = [&](const char* edge) {
    limit_memory(long{32} << 20U);
    EXPECT_THAT(desk.type(linear + pick({edge}) + row + ":anzahl 1000000 ok"),
                HasSubstr("the memory ran out while running the dialog Load standard part, which"));
    limit_memory(-1);
  };
  run_out("h1.top");
  const long held = bytes_held();
  run_out("h2.top");
  // Beside the one part, what the console shows of the dialog.
  EXPECT_LT(bytes_held() - held, 256 << 10);
  EXPECT_EQ(desk.instances().size(), 2);
  desk.expect_at_rest();

  // The copies fit, but not their integration.
  desk.host().faults.hook = [once = true](std::string_view operation) mutable {
    if (operation == "integrate" && std::exchange(once, false)) throw std::bad_alloc();
  };
  EXPECT_THAT(desk.type(linear + pick({"h3.top"}) + row + ":anzahl 5 ok"),
              HasSubstr("the memory ran out while running the dialog Load standard part, which"));
  EXPECT_EQ(desk.instances().size(), 3);
  desk.expect_at_rest();
}

}  // namespace
}  // namespace standin
