#pragma once

#include <optional>

#include "addon/module.h"
#include "addon/placing.h"
#include "addon/windows.h"
#include "host/model.h"

namespace catalog {

inline const AuxiliaryNames auxiliary_names{"KX-CATPOS-BGR", "KX-CATALOG-WP", "KX-CATALOG-WP-KSYST",
                                            "KX-CATALOG-WP-KSYST-Z"};

struct LoadResult {
  Object teil_bgr;    // the positioning assembly
  Object teil_bgr_v;  // the part inside it
};

// Where the part comes from.
struct LoadSource {
  bool neu = true;             // a new choice; false for the last part again
  bool letzte_gruppe = false;  // the browser opens at the last part's group
  bool letztes_para = false;   // the last parametric part, without the browser
};

// Loads the last ("zuletzt") part again into the hand-over variable, which is otherwise empty.
void kx_catalog_laden_zuletzt(Module& module);

// Loads a part and wraps it. Empty when that brought nothing.
std::optional<LoadResult> kx_catalog_laden_nach_neu(Module& module, const LoadSource& source,
                                                    std::optional<Object> besitzer,
                                                    const ShowOptions& show);

// Wraps the part that waits in the hand-over variable at its mounting situation `einbau`, moves it
// under the owner and shows it. The owner is that of `instanz`, else `besitzer`, else that of the
// current part. Empty when no part waits or it cannot be wrapped. Without `instanz`, a positioning
// assembly that an earlier wrapping left in the variable is no part that waits.
std::optional<LoadResult> kx_catalog_laden_nach_auswahl(Module& module,
                                                        std::optional<Object> instanz, int einbau,
                                                        std::optional<Object> besitzer,
                                                        const ShowOptions& show);

// The object in the hand-over variable.
std::optional<Object> part_to_pos(Module& module);

// Puts the positioning assembly around the part. Empty when both ways of doing so fail.
std::optional<Object> wrap_part(Module& module, Object part, std::optional<int> einbau);

// Refuses what lies in the positioning assembly: it moves with the part, and may soon be deleted.
Refusal refuse_inside(Module& module, Object object, Object teil_bgr);

}  // namespace catalog
