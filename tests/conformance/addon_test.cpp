// What the add-on's other modules do for the module: a fresh load, the positioning assembly around
// a part or an assembly, and the viewports.
#include "addon/library.h"
#include "addon/placing.h"
#include "addon/variables.h"
#include "addon/windows.h"
#include "host/graphics.h"
#include "suite.h"

CATALOG_CONFORMANCE_FILE(addon_test)

namespace catalog::conformance {
namespace {

// Adds two readers to the host case. The loading and wrapping calls leave their result in a module
// variable, and placements are compared as text.
class Addon : public HostCase {
 protected:
  // Reads the variable at each call, so a result needed later must be copied before the next load
  // or wrap replaces it.
  std::optional<Object> part_to_pos() {
    return module.get(variable::kx_catalog_part_to_pos).object();
  }
  std::string at(Object object) {
    return where(module.situations.kx_get_object_orientation(object));
  }
};

TEST_F(Addon, EachLoadOfAnEntryStandsWhereItsEntryPutsIt) {
  module.set(variable::kx_catalog_g_typ, "PART");
  module.set(variable::kx_catalog_g_titel, host->loadable_entry());
  module.loaders.kx_normteil_normal_load_and_create();
  const std::optional<Object> first = part_to_pos();
  ASSERT_TRUE(first) << "kx_normteil_normal_load_and_create loads the stored part that the "
                        "last-part settings name into kx_catalog_part_to_pos";
  const std::string loaded_at = at(*first);
  // Moves the first instance away, so that a second load which took over its place would be
  // noticed. From the first point, the second lies 1 along y and the third 1 against x.
  module.seating.kx_pnull_part_pos_points(*first, {10, 20, 30}, {10, 21, 30}, {9, 20, 30}, {});
  ASSERT_NE(at(*first), loaded_at) << "kx_pnull_part_pos_points moves the part";

  module.loaders.kx_normteil_normal_load_and_create();
  const std::optional<Object> second = part_to_pos();
  ASSERT_TRUE(second);
  // The second load must create another object, not hand back or reset the first.
  EXPECT_NE(*second, *first);
  EXPECT_EQ(inquiries.vn_inq_parent_obj(*second), std::nullopt)
      << "a loaded part is an instance under the root";
  EXPECT_EQ(at(*second), loaded_at)
      << "a new instance stands where its entry puts it, each load alike, and not where an earlier "
         "one has been placed";
  EXPECT_EQ(inquiries.vn_inq_obj_basename(*second), inquiries.vn_inq_obj_basename(*first) + ".1")
      << "the instance bears the entry's own name, made unique under the root by a point and a "
         "number";
}

// Follows one assembly through the whole cycle: reference workplane, wrapping, a second workplane
// inside, and integration. Its own placement is noted first and must be the same after wrapping
// and at the end.
TEST_F(Addon, AnAssemblyPlacedAgainIsWrappedAtItsReferenceSystem) {
  const Object rig = object("/rig");
  const AuxiliaryNames names{"KX-CATPOS-BGR", "KX-CATALOG-WP", "KX-CATALOG-WP-KSYST",
                             "KX-CATALOG-WP-KSYST-Z"};
  const std::string rig_at = at(rig);
  module.references.kx_pnull_part_erz_ksyst_ae(rig, "at-reference", object("/"));
  // Kept because the frames of the positioning assembly and of the later workplane are both
  // compared with it.
  const std::optional<Object> reference = inquiries.vn_inq_curr_wp();
  ASSERT_TRUE(reference) << "kx_pnull_part_erz_ksyst_ae makes its workplane current";
  EXPECT_EQ(where(inquiries.vn_inq_geo_props(*reference)), rig_at)
      << "kx_pnull_part_erz_ksyst_ae puts the workplane at an assembly's reference system, which "
         "is its own frame while none was set";

  // No situation is given, so the frame has to come from the reference system.
  module.wrapping.kx_catalog_erzeuge_wp(rig, names.assembly, std::nullopt);
  const std::optional<Object> assembly = part_to_pos();
  ASSERT_TRUE(assembly && *assembly != rig)
      << "kx_catalog_erzeuge_wp leaves the positioning assembly in kx_catalog_part_to_pos";
  EXPECT_EQ(inquiries.vn_inq_obj_pathname(rig), "/" + names.assembly + "/rig")
      << "the wrapped assembly keeps its name, inside the positioning assembly";
  EXPECT_EQ(at(rig), rig_at) << "the wrapped assembly keeps its place";
  EXPECT_EQ(at(*assembly), where(inquiries.vn_inq_geo_props(*reference)))
      << "the positioning assembly's frame is the seat of what it wraps: without a situation its "
         "reference system";

  ASSERT_NO_THROW(module.wrapping.kx_catalog_erzeuge_wp_ksyst2(*assembly, names.ksyst))
      << "kx_catalog_erzeuge_wp_ksyst2 takes an assembly that the positioning assembly holds, as "
         "a part";
  const std::optional<Object> ksyst =
      inquiries.vn_pathname_to_obj("/" + names.assembly + "/" + names.ksyst);
  ASSERT_TRUE(ksyst) << "kx_catalog_erzeuge_wp_ksyst2 adds its workplane to the assembly";
  EXPECT_EQ(where(inquiries.vn_inq_geo_props(*ksyst)),
            where(inquiries.vn_inq_geo_props(*reference)))
      << "the workplane stands at the reference system of the assembly that is placed again";

  // Exactly one instance may come back: the workplane added above is not among those moved out.
  EXPECT_THAT(module.wrapping.kx_catalog_et_integrieren(*assembly, names), ElementsAre(rig))
      << "kx_catalog_et_integrieren returns the instances that it moved out";
  EXPECT_EQ(inquiries.vn_inq_obj_pathname(rig), "/rig");
  EXPECT_EQ(at(rig), rig_at) << "the integrated instance keeps its place";
  EXPECT_FALSE(inquiries.exists(*assembly)) << "the positioning assembly goes";
}

TEST_F(Addon, NoViewportIsCurrentOnceTheCurrentOneIsRemoved) {
  Graphics& graphics = module.graphics;
  const std::optional<Viewport> before = graphics.vn_inq_current_vp();
  module.windows.kx_catpos_show_part(object("/rig"), {});
  const std::optional<Viewport> shown = graphics.vn_inq_current_vp();
  ASSERT_TRUE(shown) << "showing the positioning viewport makes it current";
  // The positioning viewport must be a new one, or hiding it would remove the viewport that was
  // current before.
  EXPECT_TRUE(!before || shown->name != before->name);

  module.windows.kx_catpos_hide_vp();
  // Holds even if another viewport was current earlier: the host does not fall back to it by
  // itself.
  EXPECT_EQ(graphics.vn_inq_current_vp().has_value(), false)
      << "once the current viewport is removed, none is current until one is made current";
  // shown still holds the removed viewport, so this tries a stale value.
  EXPECT_THROW(graphics.vn_set_current_vp(*shown), Error)
      << "vn_set_current_vp fails for a viewport that is gone";
  // A host may start without a current viewport. Where there was one, it has outlived the removal
  // and can be made current again. value_or turns a missing viewport into a failed comparison.
  if (before) {
    graphics.vn_set_current_vp(*before);
    EXPECT_EQ(graphics.vn_inq_current_vp().value_or(Viewport{}).name, before->name);
  }
  EXPECT_NO_THROW(module.windows.kx_catpos_hide_vp()) << "removing what is not shown is harmless";
}

}  // namespace
}  // namespace catalog::conformance
