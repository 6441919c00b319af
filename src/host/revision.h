#pragma once

#include <cstdint>

namespace catalog {

// The revision of the boundary that these headers are: `src/host`, `src/addon`, and what
// docs/real-host.md says of them. It is raised with each change that asks something new of a host,
// and docs/real-host.md, "Revisions of the boundary", says what each asks and which check of the
// conformance suite shows it.
//
// The module file exports the revision that it was built from, unmangled, as
//   extern "C" const std::int32_t catalog_boundary_revision;
// A host's loader reads it (`dlsym`) before it calls anything of the module, and loads no module
// whose revision differs from this one as the host was compiled with it, nor one that exports
// none (built before the boundary had a revision): the two would disagree on the interfaces'
// layout and contracts, and a call across them could do anything. It refuses such a module with a
// word that names both revisions, as the stand-in does, and calls nothing of it.
inline constexpr std::int32_t boundary_revision = 6;

}  // namespace catalog
