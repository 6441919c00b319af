/*
 * Builds the add-on's modules on one Host and joins them in a Module, through which the dialogs
 * reach them. Members are constructed in the order of their declaration and later ones are given
 * earlier ones, so the order of the lines matters. One object may serve several interfaces, and
 * what is changed through one of them shows through the others.
 */
#pragma once

#include "addon/module.h"
#include "standin/addon/addon_windows.h"
#include "standin/addon/catalog_browser.h"
#include "standin/addon/hole_matcher.h"
#include "standin/addon/part_library.h"
#include "standin/addon/part_loaders.h"
#include "standin/addon/replacer.h"
#include "standin/addon/seats.h"
#include "standin/addon/suite.h"
#include "standin/addon/wrapper.h"

namespace standin {

// The add-on's other modules, and the module object that joins them to the host.
struct Addon {
  // The settings are moved in, but the host is kept by reference and has to outlive this object.
  Addon(Host& running_in, Settings given) : host(running_in), settings(std::move(given)) {}

  Host& host;
  Settings settings;
  // Stays above suite, browser, loaders and library: they are given it in their constructors and
  // would otherwise get an object not yet constructed.
  CatalogFiles files{host.home / in_home::catalog, host.faults};
  Suite suite{host, settings, files};
  FavoritesFile favorites{host};
  CatalogBrowser browser{host, files, favorites};
  PartLoaders loaders{host, files, browser};
  AddonWindows windows{host};
  // Takes windows as well, which is why that member comes before it.
  PartLibrary library{host, settings, files, windows};
  Wrapper wrapper{host};
  Seats seats{host.model, host.faults};
  Replacer replacer{host};
  HoleMatcher holes{host.model, host.faults};

  // Last, because it refers to the members above. Here suite serves product, startup,
  // administration and couplings, and seats serves seating, situations and references.
  Module module{.runtime = host.environment,
                .system = host.system,
                .persistent_data = host.store,
                .tables = host.tables,
                .displays = host.terminal,
                .menus = host.menus,
                .inquiries = host.modeller,
                .modelling = host.modeller,
                .graphics = host.screen,
                .highlights = host.loop,
                .loop = host.loop,
                .subactions = host.tools,
                .framework = host.framework,
                .agent = host.agent,
                .panels = host.panels,
                .product = suite,
                .startup = suite,
                .administration = suite,
                .couplings = suite,
                .browser = browser,
                .loaders = loaders,
                .library = library,
                .favorites = favorites,
                .wrapping = wrapper,
                .seating = seats,
                .situations = seats,
                .references = seats,
                .replacement = replacer,
                .hole_patterns = holes,
                .windows = windows};
};

}  // namespace standin
