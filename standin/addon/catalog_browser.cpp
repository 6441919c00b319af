/*
 * Runs the catalogue browser as text: opening it prints a hint, and the user's answer arrives in
 * choose() as a form. window_ records which view is open and thereby what choose() accepts: listed
 * favourites, paths in the company's groups, or anything that fits the current action. Dialogs
 * initialise the window, set the action, open it and, for favourites, set the search controls
 * before they call the filter. print() lists the catalogue whatever window is open.
 */
#include "standin/addon/catalog_browser.h"

#include <algorithm>
#include <new>
#include <ostream>

#include "addon/messages.h"
#include "addon/variables.h"
#include "standin/addon/entry.h"
#include "standin/host/lisp.h"
#include "standin/host/terminal.h"

namespace standin {

bool is_company_path(Host& host, const std::string& path) {
  // Compares the main group of the path, so an entry counts by the group it lies in and not by its
  // own name.
  const Value groups = host.environment.symbol_value(variable::kx_catalog_all_main_company_groups);
  return std::ranges::count(groups.items(), Value(main_group_of(path))) > 0;
}

std::string company_groups(Host& host) {
  std::string names;
  for (const Value& group :
       host.environment.symbol_value(variable::kx_catalog_all_main_company_groups).items()) {
    // The separator goes before each further name: "a" and "b" give "a, b", and no groups give an
    // empty text.
    names += (names.empty() ? "" : ", ") + group.text_or_empty();
  }
  return names;
}

Value CatalogBrowser::kx_cat_uict_init() {
  // Kept until the next initialisation, so print() shows the main group as it was then.
  main_group_ = host_.environment.funcall("kx-catalog-modul::kx-catalog-get-main-group-name", {})
                    .text_or_empty();
  return true;
}

// Drops the search text and the toggle of an earlier use, which would otherwise let the filter
// show favourites again.
void CatalogBrowser::kx_cat_uict_init_main_window() { host_.screen.controls.clear(); }

// Text has one view only.
void CatalogBrowser::kx_cat_uict_call_main_window(const std::string& group,
                                                  const std::string& /*view_mode*/) {
  open(Window::all, group);
}

void CatalogBrowser::kx_cat_uict_call_reduced_main_window(const std::string& /*group*/,
                                                          const std::string& /*view_mode*/) {
  // The group asked for is not used; choose() checks the path against the company's groups
  // instead.
  open(Window::company, "the company's groups");
}

void CatalogBrowser::open(Window window, const std::string& heading) {
  // Comes before the assignment, so a failure here leaves the window as it was.
  host_.faults.check("open browser");
  window_ = window;
  host_.terminal.display("The browser is open at " + heading +
                         ": (choose \"group/name\") chooses, (catalog) lists.");
}

void CatalogBrowser::kx_cat_uict_filter_curr_grp() {
  // The message's enum value is the index into the list, so both have to keep the same order.
  const Value title = host_.environment.symbol_value(variable::kx_catalog_msg)
                          .at(static_cast<std::size_t>(Message::favorites_filter));
  auto& controls = host_.screen.controls;
  // Just one search is known: the favourites' title as text, with the recursive toggle present.
  // Any other leaves the open window unchanged.
  if (Value(controls["KX-CATALOG-MAIN-SEARCH-TX"]) != title ||
      !controls.contains("KX-CATALOG-MAIN-SEARCH-REKURSIV-TB"))
    return;

  const std::vector<std::string> keys = favorites_.keys();
  window_ = Window::favorites;
  host_.terminal.display(title.text_or_empty() + (keys.empty() ? ": none" : ":"));
  for (const std::string& key : keys) host_.terminal.display("  " + key);
}

Value CatalogBrowser::choose(const Value& form) {
  if (!is_open()) throw Error("the browser is not open");
  // A form of one item is (choose) alone, which closes the browser and gives an empty value.
  if (form.items().size() == 1) {
    window_ = Window::closed;
    return {};
  }
  const std::string* path = form.at(1).text();
  if (!path || form.items().size() > 2)
    throw Error("give (choose \"group/name\"), or (choose) to close the browser");
  // A favourite may have outlived its entry.
  if (window_ == Window::favorites) {
    const std::vector<std::string> keys = favorites_.keys();
    if (std::ranges::find(keys, *path) == keys.end()) {
      throw Error(print_brief(*path) + " is no favourite; " +
                  (keys.empty() ? "there is none to remove, and cancel ends the dialog"
                                : "choose one of those listed"));
    }
    return *path;
  }

  const Value action = host_.environment.symbol_value(variable::kx_cat_uict_curr_aplly_actions);
  // Each flag is ruled out by the opposite action alone. For groups, groups is true and entries
  // false, so wanted is "group"; for entries_and_groups both stay true and it is "group or entry".
  const bool groups = action != Value(browser_action::entries);
  const bool entries = action != Value(browser_action::groups);
  const std::string wanted = groups && entries ? "group or entry" : groups ? "group" : "entry";
  // Checked before the lookup, so that a reserved name gets its own message and not the one about
  // a missing path.
  if (const std::string reserved = reserved_name_in(*path); !reserved.empty())
    throw reserved_name(reserved, "choose another " + wanted);
  // One permitted kind that fits is enough. With the action for groups, the path of an entry fails
  // both halves and is refused.
  if (!(groups && files_.is_group(*path)) && !(entries && files_.is_entry(*path))) {
    throw Error("the catalogue has no " + wanted + " " + print_brief(*path) +
                "; (catalog) lists what it has");
  }
  if (window_ == Window::company && !is_company_path(host_, *path)) {
    throw Error(print_brief(*path) + " is not in one of the company's groups, " +
                company_groups(host_));
  }
  return *path;
}

// What cannot be listed is reported on its line, and the listing goes on.
void CatalogBrowser::print() {
  std::ostream& out = host_.terminal.out();
  out << "Main group: " << main_group_ << '\n';
  // Turns an Error or exhausted memory into a displayed message; other exceptions still leave
  // print().
  const auto report = [&](const std::string& what, const auto& list) {
    try {
      list();
    } catch (const Error& error) {
      host_.terminal.vn_display_error(error.what());
    } catch (const std::bad_alloc&) {
      host_.terminal.vn_display_error(memory_ran_out("listing " + what));
    }
  };
  std::vector<CatalogFiles::Item> items;
  // If this fails, items stays empty, the loop has nothing to do and the favourites are still
  // listed.
  report(files_.root().string(), [&] { items = files_.list({}); });
  for (const CatalogFiles::Item& item : items) {
    report((files_.root() / (item.path + (item.is_group ? "" : ".entry"))).string(), [&] {
      // Written before the item's error is thrown, so a group that cannot be read still appears by
      // name; such an entry shows just its message.
      if (item.is_group) out << "  " << item.path << "/\n";
      if (!item.error.empty()) throw Error(item.error);
      if (item.is_group) return;
      host_.faults.check("list entry");
      // Read before anything is written, so an entry that fails leaves no half line behind.
      const std::string parameters = Entry(files_, item.path, Entry::Reading::outline).parameters();
      out << "  " << item.path << (parameters.empty() ? "" : "  with ") << parameters << '\n';
    });
  }
  for (const std::string& key : favorites_.keys()) out << "Favourite: " << key << '\n';
}

}  // namespace standin
