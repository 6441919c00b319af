// The model: paths, types, hole features, handles, checkpoints, unique names, patterns, and that a
// refused change changes nothing.
#include <algorithm>
#include <limits>
#include <numbers>

#include "host/subactions.h"
#include "suite.h"

CATALOG_CONFORMANCE_FILE(model_test)

namespace catalog::conformance {
namespace {

// The fixture looks up its handles once, when it is built, so a test can rename, move or delete an
// object and still ask about it through the same handle. The plate and the spare are two instances
// of one set of contents, and /bought is the read-only assembly that holds the nut. The tests
// judge the state of the model by comparing texts, from snapshot and where.
class Model : public HostCase {
 protected:
  Object root = object("/");
  Object rig = object("/rig");
  Object plate = object("/rig/plate");
  Object spare = object("/rig/spare");
  Object face = object(face_path);
  Object bought = object("/bought");
  Object nut = object("/bought/nut");
  const std::string hole_path = "/rig/plate:h1";

  // The face of another instance of the plate's contents.
  std::string face_of(const std::string& instance) {
    // The text from the colon on names the face inside its part, so only the path in front of it
    // is exchanged: face_of("/copy") is "/copy" followed by that tail. face_path has to contain a
    // colon, since substr throws when find returns npos.
    return instance + face_path.substr(face_path.find(':'));
  }
  // What the model shows of the test model's objects through the inquiries.
  Texts snapshot() {
    // One text for each fact, in a fixed order, so that two snapshots compare with == and a failed
    // comparison prints the entry that differs.
    Texts seen;
    for (const Object known : {root, rig, plate, spare, face, bought, nut}) {
      // The pathname inquiry throws for a handle whose object is gone, so exists is asked first
      // and a deleted object shows as "gone" instead of ending the test.
      seen.push_back(inquiries.exists(known) ? inquiries.vn_inq_obj_pathname(known) : "gone");
    }
    // Paths say nothing of position, so the frame of one face is added to show a part that moved
    // in space. The face must exist here, or the inquiry throws.
    seen.push_back(where(inquiries.vn_inq_geo_props(face)));
    // Copies that a call leaves behind have no handle in the fixture, so they are looked for by
    // path: "copy" is the name a single copy takes, "copy.1" that of a pattern's first copy, each
    // under the writable and the read-only assembly.
    for (const char* copy : {"/rig/copy", "/rig/copy.1", "/bought/copy", "/bought/copy.1"}) {
      seen.push_back(std::string(copy) + (inquiries.vn_pathname_to_obj(copy) ? " is" : " is not"));
    }
    return seen;
  }
};

TEST_F(Model, PathsLeadToObjectsOfOneTypeAndBack) {
  // The table goes both ways: the path is turned into a handle, and the handle must give back
  // exactly the same text, so there is one spelling for each of these objects.
  const std::pair<std::string, Focus> objects[] = {{"/", Focus::assembly},
                                                   {"/rig", Focus::assembly},
                                                   {"/rig/plate", Focus::part},
                                                   {face_path, Focus::plane},
                                                   {"/bought/nut", Focus::part}};
  for (const auto& [path, type] : objects) {
    const Object found = object(path);
    EXPECT_EQ(inquiries.vn_inq_obj_pathname(found), path)
        << "the path of the object that a path leads to must be that path";
    EXPECT_EQ(inquiries.sel_item_type(found), type)
        << path << ": an object has one type, never a combination";
  }
  EXPECT_EQ(inquiries.vn_inq_obj_basename(plate), "plate");
  EXPECT_EQ(inquiries.vn_inq_obj_basename(root), "/") << "the root's base name is \"/\"";

  EXPECT_EQ(inquiries.vn_inq_parent_obj(plate), rig);
  EXPECT_EQ(inquiries.vn_inq_parent_obj(face), plate) << "the owner of a face is its part";
  // An empty answer therefore does not tell the root from an object directly under it; code that
  // needs the difference has to compare with the root's handle.
  EXPECT_EQ(inquiries.vn_inq_parent_obj(rig), std::nullopt)
      << "an object directly under the root has no parent";
  EXPECT_EQ(inquiries.vn_inq_parent_obj(root), std::nullopt) << "the root has no parent";

  EXPECT_THAT(inquiries.vn_inq_feature_components(face), testing::IsEmpty())
      << "vn_inq_feature_components is empty for an object that is no hole feature";
  EXPECT_THROW(inquiries.vn_inq_geo_props(plate), Error)
      << "vn_inq_geo_props fails for an object that is neither a workplane nor a plane face";

  // Each path breaks one rule: no text, no leading slash, an unknown child, a slash where an
  // element takes a colon, an unknown element, an empty name, other case in the instance or in the
  // element, and an unknown element of a hole that does exist.
  for (const char* nothing : {"", "rig", "/rig/none", "/rig/plate/top", "/rig/plate:none", "//",
                              "/Rig/plate", "/rig/plate:TOP", "/rig/plate:h1.none"}) {
    EXPECT_EQ(inquiries.vn_pathname_to_obj(nothing), std::nullopt)
        << '"' << nothing
        << "\" leads to nothing (paths are case-sensitive): vn_pathname_to_obj must give no object";
  }
}

TEST_F(Model, AHoleFeatureIsNoFaceAndItsElementsHaveTheirOwnTypes) {
  const Object hole = object(hole_path);
  EXPECT_EQ(inquiries.sel_item_type(hole), Focus::feature)
      << "a hole feature is of the type Focus::feature";
  EXPECT_EQ(inquiries.vn_inq_parent_obj(hole), plate) << "the owner of a hole feature is its part";
  EXPECT_THROW(inquiries.vn_inq_geo_props(hole), Error)
      << "vn_inq_geo_props fails for a hole feature, which is no plane face";
  Subactions& subactions = module.subactions;
  // The check answers true when it refuses the object and false when it takes it, so the two
  // expectations read the opposite way round from what they allow.
  EXPECT_TRUE(subactions.select_subaction_check({.general_focus = Focus::face}, {hole}))
      << "a hole feature is no face, so a selection of faces refuses it";
  EXPECT_FALSE(subactions.select_subaction_check({.general_focus = Focus::feature}, {hole}));

  // Suffixes are appended to the hole's own path, giving for example "/rig/plate:h1.wall". The
  // order of the rows matters, because the faces collected from them are compared as a sequence
  // below.
  const std::tuple<const char*, Focus, const char*> elements[] = {
      {".wall", Focus::cylinder, "a hole's wall is a cylinder"},
      {".cone", Focus::cone, "a hole's countersink is a cone"},
      {".top", Focus::circular_edge, "a hole's rims are circular edges"},
      {".bottom", Focus::circular_edge, "a hole's rims are circular edges"},
  };
  std::vector<Object> faces;
  for (const auto& [suffix, type, contract] : elements) {
    const Object element = object(hole_path + suffix);
    EXPECT_TRUE(accepts(type, inquiries.sel_item_type(element)))
        << hole_path << suffix << ": " << contract;
    EXPECT_EQ(inquiries.vn_inq_obj_pathname(element), hole_path + suffix);
    EXPECT_EQ(inquiries.vn_inq_parent_obj(element), plate)
        << "the owner of a face or edge of a hole is its part";
    // Only the wall and the cone pass as faces, while the two rims are edges and stay out, so the
    // list ends up as wall, then cone.
    if (accepts(Focus::face, type)) faces.push_back(element);
  }
  EXPECT_EQ(inquiries.vn_inq_feature_components(hole), faces)
      << "vn_inq_feature_components gives a hole's wall, and its cone when it has one";
}

TEST_F(Model, InstancesShareContentsAndCopiesStandWhereTheSourceStands) {
  EXPECT_EQ(inquiries.vn_inq_obj_contents_sysid(plate), inquiries.vn_inq_obj_contents_sysid(spare))
      << "instances that share their contents have the same contents sysid";
  EXPECT_NE(inquiries.vn_inq_obj_contents_sysid(plate), inquiries.vn_inq_obj_contents_sysid(rig));
  // The sysid belongs to the shared contents, so it cannot tell one instance's face from the
  // other's. Only the handle, or the global position checked next, does that.
  const Object spare_face = object(face_of("/rig/spare"));
  EXPECT_EQ(inquiries.vn_inq_obj_sysid(face), inquiries.vn_inq_obj_sysid(spare_face))
      << "the same face of two instances that share their contents has one sysid";
  EXPECT_NE(where(inquiries.vn_inq_geo_props(face)), where(inquiries.vn_inq_geo_props(spare_face)))
      << "the two instances stand apart, so their faces do";

  // The copy goes under the root although its source lies in /rig, so that a position taken over
  // relative to the owner would differ from the global one expected here.
  const Object copy = modelling.create_multiple_pa(plate, "copy", root);
  EXPECT_EQ(inquiries.vn_inq_obj_pathname(copy), "/copy");
  EXPECT_EQ(inquiries.vn_inq_obj_contents_sysid(copy), inquiries.vn_inq_obj_contents_sysid(plate))
      << "a copy shares its source's contents";
  EXPECT_EQ(where(inquiries.vn_inq_geo_props(object(face_of("/copy")))),
            where(inquiries.vn_inq_geo_props(face)))
      << "a copy stands globally where its source stands, whatever its owner";
}

TEST_F(Model, HandlesSurviveRenamesMovesAndAReturnToACheckpoint) {
  const std::string face_at = where(inquiries.vn_inq_geo_props(face));
  // The snapshot is taken before the checkpoint is set and before the first change, so it is what
  // the return has to bring back.
  const Texts before = snapshot();
  const Checkpoint checkpoint = modelling.vn_set_model_checkpoint();

  modelling.change_name_pa(plate, "renamed");
  EXPECT_EQ(inquiries.vn_inq_obj_pathname(plate), "/rig/renamed") << "a handle survives renaming";
  EXPECT_EQ(inquiries.vn_inq_obj_pathname(face), face_of("/rig/renamed"))
      << "the handle of a face survives the renaming of its part";
  modelling.change_pa_owner(plate, root);
  EXPECT_EQ(inquiries.vn_inq_obj_pathname(plate), "/renamed")
      << "a handle survives a change of owner";
  EXPECT_EQ(where(inquiries.vn_inq_geo_props(face)), face_at)
      << "a change of owner keeps the global position";
  // One deletion and one new copy join the renaming and the move, so the return has to revive an
  // object and remove another, besides putting back a name and an owner.
  modelling.delete_3d(spare);
  const Object copy = modelling.create_multiple_pa(plate, "copy", rig);

  modelling.vn_return_to_model_checkpoint(checkpoint);
  // The snapshot asks through the handles made before the checkpoint. The spare must therefore
  // answer with its path again, since a revived object under a new handle would still show as
  // "gone".
  EXPECT_EQ(snapshot(), before)
      << "a return to a checkpoint undoes every change since, and the objects that come back keep "
         "their handles";
  EXPECT_FALSE(inquiries.exists(copy)) << "what was made after a checkpoint is gone after a return";

  // The same source, name and owner as before the return, so the path /rig/copy exists again. The
  // old handle must still not come to life through it.
  const Object again = modelling.create_multiple_pa(plate, "copy", rig);
  EXPECT_NE(again, copy) << "a handle is never reused";
  EXPECT_FALSE(inquiries.exists(copy)) << "a handle of an object that is gone stays gone";
}

TEST_F(Model, TheCurrentPartFollowsItsObject) {
  EXPECT_EQ(inquiries.vn_inq_curr_part(), std::nullopt);
  // The current part is set before the renaming, so a host that remembered it by path would lose
  // it in the next step.
  modelling.current_part(plate);
  modelling.change_name_pa(plate, "renamed");
  EXPECT_EQ(inquiries.vn_inq_curr_part(), plate) << "the current part survives its renaming";
  modelling.delete_3d(plate);
  EXPECT_EQ(inquiries.vn_inq_curr_part(), std::nullopt)
      << "vn_inq_curr_part is empty once the current part is gone";
}

TEST_F(Model, UsingAGoneHandleIsAnError) {
  // The face's handle is fetched while the spare still exists; after the deletion its path would
  // lead to nothing.
  const Object spare_face = object(face_of("/rig/spare"));
  modelling.delete_3d(spare);
  EXPECT_FALSE(inquiries.exists(spare)) << "a deleted object does not exist";
  EXPECT_FALSE(inquiries.exists(spare_face)) << "what lies below a deleted object goes with it";
  // The plate shares its contents with the deleted spare, so deleting one instance must leave the
  // contents to the others.
  EXPECT_TRUE(inquiries.exists(plate));

  // The other arguments are good ones, such as a free name or a writable owner, so that only the
  // gone handle can cause the error. The geometry inquiry gets the face for the same reason: it
  // refuses a part even when the part exists.
  const Refused calls[] = {
      {"sel_item_type", [&] { inquiries.sel_item_type(spare); }},
      {"vn_inq_parent_obj", [&] { inquiries.vn_inq_parent_obj(spare); }},
      {"vn_inq_obj_pathname", [&] { inquiries.vn_inq_obj_pathname(spare); }},
      {"vn_inq_obj_basename", [&] { inquiries.vn_inq_obj_basename(spare); }},
      {"vn_inq_obj_sysid", [&] { inquiries.vn_inq_obj_sysid(spare_face); }},
      {"vn_inq_obj_contents_sysid", [&] { inquiries.vn_inq_obj_contents_sysid(spare); }},
      {"vn_inq_geo_props", [&] { inquiries.vn_inq_geo_props(spare_face); }},
      {"change_name_pa", [&] { modelling.change_name_pa(spare, "other"); }},
      {"change_pa_owner", [&] { modelling.change_pa_owner(spare, root); }},
      {"delete_3d", [&] { modelling.delete_3d(spare); }},
      {"create_multiple_pa", [&] { modelling.create_multiple_pa(spare, "copy", rig); }},
  };
  for (const Refused& call : calls) {
    EXPECT_THROW(call.call(), Error)
        << call.contract << " must throw catalog::Error for a handle whose object is gone";
  }
}

TEST_F(Model, ARefusedChangeThrowsAndChangesNothing) {
  const Axis axis{{0, 0, 0}, {0, 0, 1}};
  // With a count this large the host has to refuse before it makes the first copy. If it made some
  // and then failed, /rig/copy.1 would show up in the snapshot.
  constexpr std::int64_t too_many = std::numeric_limits<std::int64_t>::max();
  // The calls run one after the other on the same model, with no reset in between. Each must fail
  // for the reason in its text alone, so a new row should keep its other arguments valid, and must
  // not count on an earlier row having changed something.
  const Refused changes[] = {
      {"a sibling has the name", [&] { modelling.change_name_pa(plate, "spare"); }},
      {"a name with a slash", [&] { modelling.change_name_pa(plate, "a/b"); }},
      {"an empty name", [&] { modelling.change_name_pa(plate, ""); }},
      {"renaming the root", [&] { modelling.change_name_pa(root, "top"); }},
      {"deleting the root", [&] { modelling.delete_3d(root); }},
      {"an owner that is a part", [&] { modelling.change_pa_owner(spare, plate); }},
      {"an owner inside the object", [&] { modelling.change_pa_owner(rig, rig); }},
      {"a copy under a taken name", [&] { modelling.create_multiple_pa(plate, "spare", rig); }},
      {"a pattern along a zero direction",
       [&] { modelling.create_multiple_pa_array(plate, "copy", rig, 3, {}, 10); }},
      {"a linear pattern of more copies than the host can make",
       [&] {
         modelling.create_multiple_pa_array(plate, "copy", rig, too_many, {1, 0, 0}, 10);
       }},
      {"a radial pattern of more copies than the host can make",
       [&] { modelling.create_multiple_pa_radial(plate, "copy", rig, too_many, axis, 0.5); }},
      {"an assembly as the current part", [&] { modelling.current_part(rig); }},
      {"a part as the current workplane", [&] { modelling.current_wp(plate); }},
      {"read-only: renaming", [&] { modelling.change_name_pa(nut, "other"); }},
      {"read-only: deleting", [&] { modelling.delete_3d(nut); }},
      {"read-only: taking out", [&] { modelling.change_pa_owner(nut, root); }},
      {"read-only: putting in", [&] { modelling.change_pa_owner(spare, bought); }},
      {"read-only: a copy in it", [&] { modelling.create_multiple_pa(plate, "copy", bought); }},
      {"read-only: a linear pattern in it",
       [&] {
         modelling.create_multiple_pa_array(plate, "copy", bought, 3, {1, 0, 0}, 10);
       }},
      {"read-only: a radial pattern in it",
       [&] { modelling.create_multiple_pa_radial(plate, "copy", bought, 3, axis, 0.5); }},
      {"read-only: marking the contents as changed",
       [&] {
         // The plate's contents could be marked on their own, as the table further down shows, so
         // this list must be refused as a whole because of its second entry.
         modelling.set_path_modified(Aspect::contents, {plate, bought});
       }},
      {"read-only: marking an instance in it as changed",
       [&] { modelling.set_path_modified(Aspect::instance, {nut}); }},
      {"the root as an instance", [&] { modelling.set_path_modified(Aspect::instance, {root}); }},
  };
  // It is taken once and compared after each call, so a change that slips through also fails the
  // rows after it; the first failing row is the one to look at.
  const Texts before = snapshot();
  for (const Refused& change : changes) {
    EXPECT_THROW(change.call(), Error) << change.contract << ": the change must throw Error";
    EXPECT_EQ(snapshot(), before) << change.contract << ": a failure must change nothing";
  }

  // Aspect::instance asks about the place of an object in its owner, Aspect::contents about what
  // is inside it. That is why /bought gives two answers: the root that holds it is writable, its
  // own contents are not. The nut's place is part of those contents, so it is refused.
  const std::tuple<Object, Aspect, bool, const char*> modifiable[] = {
      {plate, Aspect::instance, true, "a part in a writable assembly"},
      {plate, Aspect::contents, true, "a writable part's body"},
      {bought, Aspect::instance, true, "a read-only assembly's place under the root"},
      {bought, Aspect::contents, false, "read-only contents"},
      {nut, Aspect::instance, false, "a part that lies in read-only contents"},
      {root, Aspect::instance, false, "the root as an instance"},
  };
  for (const auto& [which, aspect, allowed, what] : modifiable) {
    // check_modifiable returns an empty optional when the change is allowed, so the negated result
    // is true for "may be changed".
    EXPECT_EQ(!inquiries.check_modifiable(which, aspect), allowed)
        << "check_modifiable: " << what << (allowed ? " may" : " may not") << " be changed";
  }
  EXPECT_TRUE(inquiries.vn_inq_obj_contents_read_only_p(bought));
  EXPECT_FALSE(inquiries.vn_inq_obj_contents_read_only_p(plate));
}

TEST_F(Model, AFaceOrEdgeIsMarkedAsChangedWithThePartThatHoldsIt) {
  // The four paths are a face, a hole feature, an edge and a wall, all on the plate. Each is tried
  // with both aspects, and neither may be refused, although an element is no instance itself.
  for (const std::string& path : {face_path, hole_path, hole_path + ".top", hole_path + ".wall"}) {
    for (const Aspect aspect : {Aspect::instance, Aspect::contents}) {
      EXPECT_EQ(inquiries.check_modifiable(object(path), aspect), std::nullopt)
          << path << " lies in writable contents, so check_modifiable lets it be changed";
      EXPECT_NO_THROW(modelling.set_path_modified(aspect, {object(path)}))
          << path << ": set_path_modified takes a face, an edge or a hole feature, and marks the "
          << "contents of its part";
    }
  }
}

TEST_F(Model, GeneratedNamesAreFreeAndAMoveMakesRoomForItsName) {
  // A prefix that ends in a digit, as a size does, is kept apart from the number by a hyphen.
  for (const auto& [prefix, between] :
       {std::pair<std::string, std::string>{"copy", ""}, {"m8x30", "-"}, {"", ""}}) {
    // With "copy" the name may be copy1, with "m8x30" it may be m8x30-1. Without the hyphen the
    // size would run into the number and read as m8x301.
    const std::string name = inquiries.vn_gen_obj_basename(Focus::part, rig, prefix);
    EXPECT_TRUE(is_base_name(name)) << '"' << name << "\" is no name";
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // leading prefix.
    EXPECT_EQ(name.rfind(prefix + between, 0), 0U)
        << name << " must start with the prefix " << prefix << (between.empty() ? "" : " and ")
        << between;
    // For m8x30-1 this cuts 5 + 1 characters and leaves "1". The minimum guards substr, which
    // throws for a start beyond the end, when a name is shorter than the prefix that was just
    // checked.
    const std::string number = name.substr(std::min(name.size(), prefix.size() + between.size()));
    // For an empty prefix no form is demanded beyond being a valid, free name.
    EXPECT_TRUE(prefix.empty() || (!number.empty() && number.front() != '0' &&
                                   number.find_first_not_of("0123456789") == std::string::npos))
        << name << ": a generated name is the prefix followed by a number (1, 2, ...), directly "
        << "but for a prefix that ends in a digit, where a hyphen comes between";
    EXPECT_FALSE(inquiries.vn_pathname_to_obj("/rig/" + name)) << name << " is taken under /rig";
    // Taking the name makes it occupied, so the next call with the same prefix has to move on to
    // another one.
    modelling.create_multiple_pa(plate, name, rig);
    EXPECT_NE(inquiries.vn_gen_obj_basename(Focus::part, rig, prefix), name)
        << "a generated name must be free, also after it was taken";
  }

  // The copy sits at /plate, exactly where the plate goes in the next step. The arriving plate
  // keeps its name and the copy has to give way, which is why both handles are asked for their
  // paths afterwards.
  const Object in_the_way = modelling.create_multiple_pa(spare, "plate", root);
  modelling.change_pa_owner(plate, root);
  EXPECT_EQ(inquiries.vn_inq_obj_pathname(plate), "/plate")
      << "an object that changes its owner keeps its name";
  ASSERT_TRUE(inquiries.exists(in_the_way));
  EXPECT_EQ(inquiries.vn_inq_obj_pathname(in_the_way), "/plate.1")
      << "a sibling of the same name at the new owner is renamed first, made unique by appending "
         "a point and a number";

  // The sibling is called "plate.1" at this point, so the new name differs from it only in the
  // case of one letter.
  modelling.change_name_pa(plate, "Plate.1");
  EXPECT_EQ(inquiries.vn_inq_obj_pathname(plate), "/Plate.1")
      << "names are case-sensitive: a sibling's name in other case is no sibling's name";
}

TEST_F(Model, APatternNamesItsCopiesInTheirOrderAndStepsThemAway) {
  const Frame at = inquiries.vn_inq_geo_props(face);
  // The direction has length 2 on purpose. The copies must stand 10 and 20 along z; a host that
  // multiplied by the direction unnormalised would put them at 20 and 40.
  modelling.create_multiple_pa_array(plate, "row", rig, 3, {0, 0, 2}, 10);
  for (const int number : {1, 2}) {
    const std::string copy = "/rig/row." + std::to_string(number);
    ASSERT_TRUE(inquiries.vn_pathname_to_obj(copy))
        << copy
        << ": the count includes the source, and the copies are named basename.1, "
           "basename.2, ... in their order";
    // Only the origin is shifted. The axes u and v stay as they are, since a linear pattern does
    // not turn its copies.
    EXPECT_EQ(where(inquiries.vn_inq_geo_props(object(face_of(copy)))),
              where({at.origin + Vec3{0, 0, 10.0 * number}, at.u, at.v}))
        << copy << " stands offset mm times its number along the direction, of any length";
  }
  EXPECT_FALSE(inquiries.vn_pathname_to_obj("/rig/row.3")) << "a pattern of 3 makes 2 copies";

  // The axis stands away from the origin, so a turn about the global origin would give a different
  // place. A count of 2 makes one copy, a quarter turn on.
  const Axis z{{100, 20, 0}, {0, 0, 1}};
  modelling.create_multiple_pa_radial(plate, "turn", rig, 2, z, std::numbers::pi / 2);
  // A quarter turn about +z, counterclockwise seen from above: (1, 0, 0) becomes (0, 1, 0), and z
  // is kept.
  const auto turned = [&](Vec3 direction) { return Vec3{-direction.y, direction.x, direction.z}; };
  // The origin is a point, so it is taken relative to the axis, turned and put back; u and v are
  // directions and are only turned.
  EXPECT_EQ(where(inquiries.vn_inq_geo_props(object(face_of("/rig/turn.1")))),
            where({z.point + turned(at.origin - z.point), turned(at.u), turned(at.v)}))
      << "a radial pattern turns each copy by its angle about the global axis";

  // The count includes the source, so 1 already means no copy, and 0 and -1 are treated alike.
  // Both kinds of pattern would name their first copy none.1, so one lookup covers the two calls.
  for (const std::int64_t count : {1, 0, -1}) {
    EXPECT_NO_THROW(modelling.create_multiple_pa_array(plate, "none", rig, count, {1, 0, 0}, 5));
    EXPECT_NO_THROW(modelling.create_multiple_pa_radial(plate, "none", rig, count, z, 0.5));
    EXPECT_FALSE(inquiries.vn_pathname_to_obj("/rig/none.1"))
        << "a pattern with a count of " << count << " makes no copy, and does not fail";
  }
}

}  // namespace
}  // namespace catalog::conformance
