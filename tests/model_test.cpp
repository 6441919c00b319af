#include "desk.h"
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
      {R"((part "p" :origin (1e999 0 0)))", "not a finite number"},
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

}  // namespace
}  // namespace standin
