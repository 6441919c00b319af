#include <fstream>

#include "desk.h"
#include "out_of_memory.h"
#include "standin/host/model_file.h"

namespace standin {
namespace {

void read(Model& model, const std::string& text) {
  read_model(model, read_only_datum(text, "m.lisp").value(), "m.lisp");
}

std::string reprinted(const std::string& text) {
  Model model;
  read(model, text);
  return print_model(model);
}

TEST(ModelFile, KeepsEverythingItRead) {
  const std::string text =
      R"lisp((model :current-part "/rig/spare" :current-workplane "/set/w \"1\"\\"
  (assembly "rig" :contents "c2" :origin (100 0 0.1) :u (0 1 0) :v (-1 0 0)
    (part "plate" :contents "c1"
      (face "top" :origin (0 0 10))
      (hole "h1" :origin (20 20 10) :diameter 6.6 :depth 10 :countersink 12.6 :pattern "P1"))
    (part "spare" :contents "c1" :origin (0 0 1e+30) :situation "2")
    (part "Größe" :contents "b" :situation 2 :attributes ("firma/bolt" "M6")
      (reference :origin (0 0 1))
      (situation)
      (situation :origin (0 0 -20) :v (0 -1 0))
      (relations "a = b" "c = 1")))
  (assembly "bought" :contents "c3" :read-only t)
  (workplane-set "set" :origin (0 0 30)
    (workplane "w \"1\"\\"
      (profile (0 0) (1.5 0) (0 1)))))
)lisp";
  EXPECT_EQ(reprinted(text), text);

  const std::string once =
      reprinted(R"((model (part "a" :u (1 2 3) :v (3 0 -1)) (part "b" :contents "c1")))");
  EXPECT_THAT(once, HasSubstr(R"("a" :contents "c2")"));
  EXPECT_EQ(reprinted(once), once);
}

// A number keeps its spelling only while the model holds it.
TEST(ModelFile, AChangedNumberIsWrittenAnew) {
  Model model;
  read(model, R"((model (part "p" :origin (0 0 1.10) :situation 1.10)))");
  const Object part = *model.find("/p");
  model.set_global(part, {.origin = {0, 0, 2}});
  model.set_situation(part, 2.5);
  EXPECT_THAT(print_model(model), HasSubstr(":origin (0 0 2) :situation 2.5)"));
}

// The model keeps a number's spelling only where its printer, which writes no needless fraction,
// would write the number otherwise, and only while what read it lives: what takes its place is
// written as it holds.
TEST(ModelFile, KeepsASpellingOnlyWhereThePrinterWouldWriteTheNumberOtherwise) {
  const std::string numbers[] = {"0",   "-7",    "99999", "-99999", "100000",     "1000000",
                                 "6.6", "0.001", "1.0",   "-0.0",   "1.10",       "100.0",
                                 "1e5", "1e+30", "0.5e1", "-1e-7",  "123456789.0"};
  std::string text = "(model";
  for (std::size_t at = 0; at < std::size(numbers); ++at)
    text += "\n  (part \"p" + std::to_string(at) + "\" :contents \"c\" :origin (0 1 " +
            numbers[at] + "))";
  text += ")\n";
  Model model;
  read(model, text);
  EXPECT_EQ(print_model(model), text);
  for (std::size_t at = 0; at < std::size(numbers); ++at) {
    SCOPED_TRACE(numbers[at]);
    const NodeId id = model.node_id(*model.find("/p" + std::to_string(at)));
    EXPECT_EQ(bool(model.node_spelling(id)),
              print_number(*read_only_datum(numbers[at], "n")->number()) != numbers[at]);
  }

  Model reused;
  read(reused,
       R"((model (part "p" :contents "P" :origin (0 0 1.10) (reference :origin (0 0 1.10)))))");
  reused.remove(*reused.find("/p"));
  reused.forget_checkpoints();
  const ContentsId fresh = reused.add_contents(NodeKind::part);
  reused.label_contents(fresh, "P");
  reused.contents(fresh).reference = Frame{.origin = {0, 0, 1.1}};
  reused.create(
      Model::root(),
      {.kind = NodeKind::part, .name = "p", .frame = {.origin = {0, 0, 1.1}}, .contents = fresh});
  EXPECT_EQ(print_model(reused), R"((model
  (part "p" :contents "P" :origin (0 0 1.1)
    (reference :origin (0 0 1.1))))
)");
}

TEST(ModelFile, NamesTheLineAndTheCauseOfBadInput) {
  std::string chain = R"((assembly "a0" :contents "0"))";
  for (int i = 1; i < 300; ++i) {
    const std::string n = std::to_string(i);
    chain += "(assembly \"a" + n + "\" :contents \"" + n + "\" (assembly \"x\" :contents \"" +
             std::to_string(i - 1) + "\"))";
  }
  const std::pair<std::string, std::string> cases[] = {
      {R"((part "p" (hole "h1" :depth 1)))", R"(hole "h1" needs a :diameter)"},
      {R"((part "p" :u (0 0 0)))", "a direction is zero"},
      {R"((part "p" :u (1 1 0)))", "not perpendicular"},
      {R"((part "p" :origin (1e999 0 0)))", "out of the range of numbers"},
      {R"((part "p" :origin (nan 0 0)))", "three finite numbers"},
      {R"((assembly "a" :origin (1.7e308 0 0) (part "p" :origin (1e308 0 0))))", "too far out"},
      {R"((part "p") (workplane "p"))", "name of one of its siblings"},
      {R"((part "a/b"))", "needs a name"},
      {R"((assembly "a" :contents "c" (assembly "b" :contents "c")))", "inside its own contents"},
      {R"((part "a" :contents "c") (part "b" :contents "c" (face "f")))", "first instance"},
      {R"((part "p" :colour 1))", "takes no :colour; it takes :origin"},
      {R"((part "p" (part "q")))", "cannot stand here"},
      {R"((part "p" :origin #.(run)))", "expected a list"},
      {R"((part "p)", "string is closed"},
      {std::string(100000, '('), "nested more than"},
      {chain, "nested more than"},
      {std::string((std::size_t{64} << 20U) + 1, 'x'), "longer than 64 MiB"},
  };
  for (const auto& [form, cause] : cases) {
    EXPECT_THAT([&] { reprinted("(model\n" + form + ")"); },
                testing::ThrowsMessage<Error>(
                    testing::AllOf(testing::StartsWith("m.lisp:2: "), HasSubstr(cause))));
  }
}

TEST(Model, HandlesFollowTheirObjectsThroughChangesAndBack) {
  Model model;
  read(
      model,
      R"((model (assembly "a" :contents "s" :origin (1 0 0) :u (0 1 0) :v (-1 0 0) (part "p" :origin (5 0 0) (face "f")))
                        (assembly "twin" :contents "s") (assembly "b" :origin (0 0 9) :v (0 0 1)) (assembly "ro" :read-only t)))");
  const std::string before = print_model(model);
  const auto at = [&](const char* path) { return model.find(path).value(); };
  const Object part = at("/a/p");
  const Object face = at("/a/p:f");
  const Object twin = at("/twin/p");
  EXPECT_THROW(model.move(at("/a"), at("/twin"), "a"), Error);
  EXPECT_THROW(model.move(part, at("/ro"), "p"), Error);

  const Checkpoint checkpoint = model.checkpoint();
  model.set_current_part(twin);
  model.move(part, at("/b"), "q");
  EXPECT_EQ(model.current_part(), part);
  const Object added = model.create(Model::root(), {.kind = NodeKind::workplane, .name = "w"});
  EXPECT_EQ(model.path(face), "/b/q:f");
  EXPECT_EQ(model.global(part).origin, (Vec3{1, 5, 0}));
  EXPECT_THROW(model.path(twin), Error);
  model.move(part, at("/twin"), "p");
  model.remove(at("/b"));

  model.return_to(checkpoint);
  EXPECT_EQ(print_model(model), before);
  EXPECT_EQ(model.path(face), "/a/p:f");
  EXPECT_EQ(at("/twin/p"), twin);
  EXPECT_NE(model.create(Model::root(), {.kind = NodeKind::workplane, .name = "w"}), added);
  EXPECT_FALSE(model.exists(added));
}

// The memory runs out at each allocation of a dialog's changes in turn and stays out: the failed
// change, and then the dialog, are taken back all the same, in a destructor or not.
TEST(Model, TakesChangesBackWithoutMemory) {
  const std::string text = R"((model (assembly "a" :contents "A" (part "p" :contents "P" (hole "h"
                                   :diameter 6 :depth 5)) (part "q" :contents "P"))
                                 (assembly "b" :contents "A") (workplane "w")))";
  const auto change = [](Model& model) {
    const auto at = [&](const char* path) { return model.find(path).value(); };
    model.rename(at("/w"), "a rather longer name than fits in a short string");
    model.set_attributes(at("/a/p"), List{"firma/bolt", "M6"});
    model.set_current_part(at("/b/q"));
    static_cast<void>(at("/b/q"));
    // Within shared contents, so that the handle that /b/q had dies with the move.
    model.move(at("/a/q"), at("/b"), "r");
    model.set_global(at("/b/r"), {.origin = {1, 2, 3}});
    const ContentsId fresh = model.add_contents(NodeKind::part);
    model.label_contents(fresh);
    const Object part =
        model.create(Model::root(), {.kind = NodeKind::part, .name = "n", .contents = fresh});
    model.set_reference(part, {.origin = {0, 0, 1}});
    for (int index = 0; index < 40; ++index) {
      model.create(part, {.kind = NodeKind::hole, .name = "h" + std::to_string(index)});
      model.create(Model::root(), {.kind = NodeKind::assembly,
                                   .name = "c" + std::to_string(index),
                                   .contents = *model.find_contents("A")});
    }
    model.remove(at("/a/p"));
    model.remove(at("/c3"));
  };

  for (long allowed = 0;; ++allowed) {
    Model model;
    read(model, text);
    const std::string before = print_model(model);
    const Object kept = model.find("/b/p:h.top").value();
    const Holdings held = model.holdings();
    const Checkpoint dialog = model.checkpoint();
    bool ran_out = false;
    limit_allocations(allowed);
    try {
      const Transaction load(model);
      change(model);
    } catch (const std::bad_alloc&) {
      ran_out = true;
    }
    model.return_to(dialog);
    model.forget_checkpoints();
    limit_allocations(-1);

    ASSERT_EQ(print_model(model), before) << "memory out after " << allowed;
    EXPECT_EQ(model.find("/b/p:h.top"), kept);
    EXPECT_EQ(std::pair(model.holdings().nodes, model.holdings().contents),
              std::pair(held.nodes, held.contents));
    // What the model keeps of the changes is whole: they can be made again.
    change(model);
    EXPECT_EQ(model.path(*model.current_part()), "/b/r");
    if (!ran_out) break;
  }
}

// VmData, the address space of the process's data, as the kernel counts it.
double data_mebibytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmData:")) return std::stod(line.substr(7)) / 1024;
  }
  return 0;
}

// As a pattern in a dialog runs out of memory: what it took comes back, and the handles of what it
// made stay gone when others take their places.
TEST(Model, GivesBackWhatAChangeThatIsTakenBackTook) {
  Model model;
  read(model, R"((model (assembly "a" :contents "A") (part "bolt" :contents "B")))");
  const auto bolt = [&](Object owner, const std::string& name) {
    return model.create(
        owner, {.kind = NodeKind::part, .name = name, .contents = *model.find_contents("B")});
  };
  const Object owner = model.find("/a").value();
  const std::string before = print_model(model);
  const long held = bytes_held();
  [[maybe_unused]] const double data = data_mebibytes();

  const Checkpoint dialog = model.checkpoint();
  std::optional<Object> first;
  limit_memory(long{8} << 20U);
  try {
    const Transaction pattern(model);
    for (int number = 1;; ++number) {
      const Object made = bolt(owner, "bolt." + std::to_string(number));
      if (!first) first = made;
      // What is removed in a change is freed later, unless the change is taken back.
      if (number == 2) model.remove(made);
    }
  } catch (const std::bad_alloc&) {
  }
  // The dialog goes on within the same limit, and its next part takes the first one's place.
  const Object kept = bolt(owner, "kept");
  EXPECT_FALSE(model.exists(*first));
  model.return_to(dialog);
  model.forget_checkpoints();
  const Object again = bolt(owner, "again");
  limit_memory(-1);

  EXPECT_FALSE(model.exists(kept));
  EXPECT_EQ(model.path(again), "/a/again");
  model.remove(again);
  model.forget_checkpoints();
  EXPECT_EQ(print_model(model), before);
  EXPECT_LT(bytes_held() - held, 64 << 10);
#ifndef __SANITIZE_ADDRESS__
  // The allocator gives it back to the system as well; that of the sanitizers keeps it on purpose.
  // It can only give back the top of the heap, which what other tests of the same process left
  // may hold, so this is measured where the test runs alone, as ctest runs each.
  if (testing::UnitTest::GetInstance()->test_to_run_count() == 1) {
    EXPECT_LT(data_mebibytes() - data, 1);
  }
#endif
}

// Giving back after a large change that is taken back shrinks what it can: the memory runs out at
// each of its allocations in turn, and the model is whole all the same, its old handles dead.
TEST(Model, GivesBackWithoutMemory) {
  for (long allowed = 0;; ++allowed) {
    Model model;
    read(model, R"((model (assembly "a" :contents "A")))");
    const Object owner = model.find("/a").value();
    const std::string before = print_model(model);
    const Holdings held = model.holdings();
    const Checkpoint dialog = model.checkpoint();
    std::optional<Object> first;
    for (int number = 0; number < 5000; ++number) {
      const ContentsId fresh = model.add_contents(NodeKind::part);
      model.label_contents(fresh);
      const Object made = model.create(
          owner, {.kind = NodeKind::part, .name = "p" + std::to_string(number), .contents = fresh});
      if (!first) first = made;
    }
    const long refused = refused_allocations();
    limit_allocations(allowed);
    model.return_to(dialog);
    model.forget_checkpoints();
    limit_allocations(-1);

    ASSERT_EQ(print_model(model), before) << "memory out after " << allowed;
    EXPECT_EQ(model.holdings(), held);
    const Object again = model.create(owner, {.kind = NodeKind::part, .name = "again"});
    EXPECT_FALSE(model.exists(*first));
    EXPECT_EQ(model.path(again), "/a/again");
    if (refused_allocations() == refused) break;
  }
}

// Written as it goes: the text of a large model is never held whole.
TEST(ModelFile, IsSavedWithLittleMemory) {
  std::string text = "(model";
  for (int number = 0; number < 20000; ++number)
    text += " (part \"p" + std::to_string(number) + "\" :contents \"P\" :origin (1 2 3))";
  Model model;
  read(model, text + ")");
  const Scratch files;
  limit_memory(64 << 10);
  EXPECT_NO_THROW(static_cast<void>(save_model(model, files / "saved.lisp", {})));
  limit_memory(-1);
  EXPECT_EQ(read_file(files / "saved.lisp"), print_model(model));
}

// The first handle of a model that was only read goes into an index that has never held one.
TEST(Model, ALookupThatRunsOutOfMemoryMakesNoHandle) {
  for (long allowed = 0;; ++allowed) {
    Model model;
    read(model, R"((model (part "p" :contents "P")))");
    const Holdings held = model.holdings();
    limit_allocations(allowed);
    bool ran_out = false;
    try {
      static_cast<void>(model.find("/p"));
    } catch (const std::bad_alloc&) {
      ran_out = true;
    }
    limit_allocations(-1);
    if (!ran_out) break;
    EXPECT_EQ(model.holdings(), held) << "memory out after " << allowed;
  }
}

// A selection and the hole patterns tell objects apart by their one type.
TEST(Model, GivesEachObjectOneType) {
  Model model;
  read(model, R"((model (assembly "a" (part "p" (face "f")
                          (hole "h" :diameter 6 :depth 5 :countersink 10)))
                        (workplane "w")))");
  const std::pair<const char*, Focus> types[] = {{"/", Focus::assembly},
                                                 {"/a", Focus::assembly},
                                                 {"/a/p", Focus::part},
                                                 {"/w", Focus::workplane},
                                                 {"/a/p:f", Focus::plane},
                                                 {"/a/p:h", Focus::feature},
                                                 {"/a/p:h.wall", Focus::cylinder},
                                                 {"/a/p:h.cone", Focus::cone},
                                                 {"/a/p:h.top", Focus::circle_3d},
                                                 {"/a/p:h.bottom", Focus::circle_3d}};
  for (const auto& [path, type] : types)
    EXPECT_EQ(model.type(model.find(path).value()), type) << path;
}

TEST(Model, GrowsNoDeeperThanItCanBeRead) {
  Model model;
  const auto nest = [&](Object owner) {
    const ContentsId contents = model.add_contents(NodeKind::assembly);
    model.label_contents(contents);
    return model.create(owner, {.kind = NodeKind::assembly, .name = "a", .contents = contents});
  };
  Object deepest = Model::root();
  for (int level = 1; level < deepest_tree; ++level) deepest = nest(deepest);
  EXPECT_THROW(nest(deepest), Error);
  Model again;
  EXPECT_NO_THROW(read(again, print_model(model)));
}

// Contents "C", a chain of 99 assemblies, stands at /c and again 99 levels down: the model has all
// 200 levels, and whatever goes into the chain's end by either path lies at both.
std::string shared_chain_model() {
  std::string chain;
  std::string wrappers;
  for (int i = 0; i < 99; ++i) {
    chain += "(assembly \"x" + std::to_string(i) + "\" ";
    wrappers += "(assembly \"d" + std::to_string(i) + "\" ";
  }
  return "(model (assembly \"c\" :contents \"C\" " + chain + std::string(99, ')') + ") " +
         wrappers + "(assembly \"c2\" :contents \"C\")" + std::string(99, ')') +
         " (part \"spare\"))";
}

std::string end_of_chain() {
  std::string path = "/c";
  for (int i = 0; i < 99; ++i) path += "/x" + std::to_string(i);
  return path;
}

TEST(Model, GrowsNoDeeperThanItCanBeReadThroughSharedContents) {
  Model model;
  read(model, shared_chain_model());
  const auto at = [&](const std::string& path) { return model.find(path).value(); };
  const Object end = at(end_of_chain());
  const auto add_bolt = [&] {
    model.create(
        end,
        {.kind = NodeKind::part, .name = "bolt", .contents = model.add_contents(NodeKind::part)});
  };
  const auto too_deep = testing::ThrowsMessage<Error>(HasSubstr("nested more than 200 deep"));
  EXPECT_THAT(add_bolt, too_deep);
  EXPECT_THAT([&] { model.move(at("/spare"), end, "spare"); }, too_deep);

  // Without the deep instance there is room, and a return to the checkpoint brings it back.
  const Checkpoint checkpoint = model.checkpoint();
  model.remove(at("/d0"));
  EXPECT_NO_THROW(add_bolt());
  model.return_to(checkpoint);
  EXPECT_THAT(add_bolt, too_deep);
  Model again;
  EXPECT_NO_THROW(read(again, print_model(model)));

  // A load that is refused such an owner goes on, and what it places is saved so that it reads
  // back.
  Desk desk(shared_chain_model());
  EXPECT_THAT(desk.type("LoadStandardPart (choose \"firma/bolt\") :besitzer (pick \"" +
                        end_of_chain() + "\")"),
              HasSubstr("nested more than 200 deep"));
  EXPECT_TRUE(desk.dialog_is_open());
  desk.run(":pospkt (0 0 0) ok");
  Model saved;
  EXPECT_NO_THROW(read(saved, desk.model()));
  EXPECT_THAT(desk.paths("firma/bolt"), ElementsAre("/bolt"));
}

// Far out a change is checked against bounds that each change keeps up, which nothing before it
// may leave too low or too high: a link that a rename makes anew, a change taken back past the
// walk that set the bounds, a path through shared contents, parts that have gone.
TEST(Model, RefusesWhatWouldLieTooFarOutWhateverCameBefore) {
  const Vec3 far{1.5e308, 0, 0};
  using Step = std::function<void(Model&)>;
  const auto at = [](Model& model, const char* path) { return model.find(path).value(); };
  const auto place = [&](const char* path, Vec3 origin) {
    return [=](Model& model) { model.set_global(at(model, path), {.origin = origin}); };
  };
  const struct {
    const char* model;
    Step before;
    Step change;
    bool refused;
  } cases[] = {
      {R"((assembly "a" :origin (1.5e308 0 0) (part "p")))",
       [&](Model& model) { model.rename(at(model, "/a"), "b"); }, place("/b/p", {far.x, far.x, 0}),
       true},
      {R"((assembly "a" (part "x" :origin (1.5e308 0 0))))",
       [&](Model& model) {
         const Checkpoint checkpoint = model.checkpoint();
         model.remove(at(model, "/a/x"));
         place("/a", {1e308, 0, 0})(model);
         model.return_to(checkpoint);
         model.forget_checkpoints();
       },
       place("/a", {1e308, 0, 0}), true},
      {R"((assembly "a" :contents "s" (part "p"))
          (assembly "c" :origin (1.5e308 0 0) (assembly "d" :contents "s")))",
       [](Model&) {}, place("/a/p", far), true},
      {R"((assembly "c" :origin (1.5e308 0 0) (part "p")))", [](Model&) {},
       [&](Model& model) { model.set_reference(at(model, "/c/p"), {.origin = far}); }, true},
      {R"((part "p" :origin (0 1.5e308 0)) (assembly "c" :origin (1.5e308 0 0)))", [](Model&) {},
       [&](Model& model) { model.move(at(model, "/p"), at(model, "/c"), "p"); }, true},
      {R"((assembly "c" (part "x" :origin (1.5e308 0 0)) (part "p")))",
       [&](Model& model) { model.remove(at(model, "/c/x")); }, place("/c", far), false},
  };
  for (const auto& [text, before, change, refused] : cases) {
    SCOPED_TRACE(text);
    Model model;
    read(model, std::string("(model ") + text + ")");
    before(model);
    const std::string kept = print_model(model);
    if (!refused) {
      EXPECT_NO_THROW(change(model));
      continue;
    }
    try {
      change(model);
      ADD_FAILURE() << "taken";
    } catch (const Error& error) {
      EXPECT_THAT(error.what(), HasSubstr("would lie too far out"));
    }
    EXPECT_EQ(print_model(model), kept);
  }
}

TEST(Model, FreesWhatNoCheckpointCanBringBackAndKeepsItsHandlesGone) {
  Model model;
  read(model, R"((model (assembly "a" :contents "A" (part "p" :contents "P" (hole "h" :diameter 6
                                                                            :depth 5))
                                          (part "q" :contents "P"))
                        (assembly "b" :contents "A")))");
  const std::string before = print_model(model);
  const Object kept = model.find("/b/p:h.top").value();
  const auto at = [&](const char* path) { return model.find(path).value(); };

  // Each round does what a cancelled load does, and what one that is placed and removed again
  // does, through shared contents and paths that lead into them.
  std::vector<Object> made;
  const auto round = [&] {
    const Checkpoint checkpoint = model.checkpoint();
    const Object third = model.create(
        Model::root(),
        {.kind = NodeKind::assembly, .name = "c", .contents = *model.find_contents("A")});
    made.insert(made.end(), {third, at("/c/p:h.top"), at("/c/q")});
    EXPECT_FALSE(model.is_marked_modified(third, Aspect::contents));
    model.mark_modified(third, Aspect::contents);
    const ContentsId fresh = model.add_contents(NodeKind::part);
    model.label_contents(fresh);
    const Object part =
        model.create(Model::root(), {.kind = NodeKind::part, .name = "n", .contents = fresh});
    made.push_back(model.create(part, {.kind = NodeKind::face, .name = "f"}));
    model.move(at("/c/q"), Model::root(), "q");
    model.remove(at("/a/p"));
    model.return_to(checkpoint);

    static_cast<void>(model.checkpoint());
    made.push_back(model.create(Model::root(), {.kind = NodeKind::workplane, .name = "w"}));
    model.add_contents(NodeKind::part);
    model.forget_checkpoints();
    static_cast<void>(model.checkpoint());
    model.remove(made.back());
    model.forget_checkpoints();
  };

  round();
  const Holdings after_one = model.holdings();
  for (int count = 0; count < 10; ++count) round();
  EXPECT_EQ(model.holdings(), after_one);
  EXPECT_EQ(print_model(model), before);
  EXPECT_EQ(at("/b/p:h.top"), kept);
  EXPECT_EQ(std::set<Object>(made.begin(), made.end()).size(), made.size());
  EXPECT_TRUE(std::ranges::none_of(made, [&](Object object) { return model.exists(object); }));

  // Freed places are used again, and still the children keep the order of their creation.
  const auto add = [&](const char* name) {
    return model.create(Model::root(), {.kind = NodeKind::workplane, .name = name});
  };
  const Object x = add("x");
  add("y");
  model.remove(x);
  model.forget_checkpoints();
  add("z");
  Texts paths;
  for (const Object child : model.children(Model::root())) paths.push_back(model.path(child));
  EXPECT_THAT(paths, ElementsAre("/a", "/b", "/y", "/z"));
}

}  // namespace
}  // namespace standin
