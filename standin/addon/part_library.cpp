#include "standin/addon/part_library.h"

#include <algorithm>
#include <optional>

#include "standin/addon/catalog_browser.h"
#include "standin/addon/entry.h"
#include "standin/host/lisp.h"
#include "standin/host/model_file.h"

namespace standin {
namespace {

// The console renames nothing, so a part takes another name in a model file.
constexpr const char* rename_in_a_file =
    "give the part another name in a model file, as --save writes one, and store it from a session "
    "that starts with that --model";

// The store dialogs end with the error, and the model keeps the part, so the remedy is for the
// next try. Only an extrusion may be chosen to be replaced by another one.
Error already_there(const CatalogFiles& files, const std::string& path,
                    const SaveRequest& request) {
  const bool group = !files.is_entry(path) && files.is_group(path);
  bool extrusion = false;
  if (request.name && !group) {
    try {
      extrusion = Entry(files, path, Entry::Reading::outline).type() == Entry::Type::extrusion;
    } catch (const Error&) {
      // A damaged entry is no extrusion to choose, and is said where it is read.
    }
  }
  const std::string remedy =
      !request.name ? std::string("store it into another group, or ") + rename_in_a_file
      : extrusion   ? "give it another name, or choose that extrusion to replace it"
                    : "give it another name, or store it into another group";
  return Error("the catalogue already has " + std::string(group ? "a group " : "") +
               print_brief(path) + ", so nothing is stored: " + remedy);
}

// The console makes no group, so the remedy is a folder made beside it.
Error no_group(const CatalogFiles& files, const std::string& group, bool or_extrusion) {
  return Error(std::string("the catalogue has no group ") + (or_extrusion ? "or extrusion " : "") +
               print_brief(group) +
               ", so nothing is stored: store it into a group that (catalog) lists, " +
               (or_extrusion ? "or over an extrusion that it lists, " : "") +
               "or make the group first as a folder of the catalogue (mkdir -p " +
               shell_word((files.root() / group).string()) + ")");
}

// A store replaces only an entry of the kind that it stores, a stored part or an extrusion.
void require_kind(const Entry& entry, const std::string& path, bool part) {
  if (part && entry.type() != Entry::Type::part)
    throw Error(print_brief(path) + " is not a stored part");
  if (!part && entry.type() != Entry::Type::extrusion)
    throw Error(print_brief(path) + " is not an extrusion");
}

}  // namespace

void PartLibrary::kx_catalog_save(const SaveRequest& request) {
  windows_.kx_catalog_del_icon_fenster();
  const Node& node = host_.model.node(request.object);
  if (request.object == Model::root() || (!node.is_instance() && !node.profile)) {
    throw Error("only a part, an assembly or a workplane with a profile can be stored");
  }

  const std::string path = request.overwrite ? existing_entry(request) : new_entry(request);
  const std::string actual = files_.actual_path(path);
  if (settings_.company_only && !is_company_path(host_, actual)) {
    throw Error("only the company's groups may be changed, " + company_groups(host_) + ", and " +
                print_brief(main_group_of(actual)) + " is not one");
  }
  const std::string name = path.substr(path.rfind('/') + 1);
  const std::string text = node.profile ? print_extrusion(name, node.profile)
                                        : print_instance(host_.model, request.object, name);
  // Another host may store the same name at the same moment; one of them does.
  if (request.overwrite) {
    replace_entry(path, text, request.object);
  } else if (const std::optional<std::string> note = files_.create_entry(path, text); !note) {
    throw already_there(files_, path, request);
  } else if (!note->empty()) {
    host_.terminal.warn(*note);
  }
  host_.terminal.display("Stored " + path + ".");
}

// An entry is written only where what it holds changes, so one written by hand stays as it is;
// where nothing changes, no lock is taken, and an entry that may not be written is no error. Else
// the entry is read again under its lock, since another host may have stored it meanwhile, and
// written through what it was read by. It is replaced only by what is of its kind, and by a part
// only while it holds what it held at the part's load: another host's newer design is not undone
// without a word. The part then counts as loaded from what the entry holds, so that it can be
// stored there again.
void PartLibrary::replace_entry(const std::string& path, const std::string& text, Object object) {
  Model& model = host_.model;
  const bool part = !model.node(object).profile;
  const auto loaded_from = [&](const std::string& label) {
    if (part) model.relabel_contents(model.node(object).contents, label);
  };
  if (const Entry stands(files_, path); stands.holds(text)) return loaded_from(stands.label());

  std::optional<CatalogFiles::Change> change;
  try {
    change.emplace(files_, path);
  } catch (const LockHeld& error) {
    throw Error(error.held() +
                ", so nothing is stored, and the model keeps what was to be stored: store it again "
                "once that one is done");
  }
  const Entry stands(files_, *change, path);
  if (stands.holds(text)) return loaded_from(stands.label());
  require_kind(stands, path, part);
  if (part) {
    const std::string& loaded = model.contents(object).label;
    if (loaded.starts_with(path + "@") && loaded != stands.label()) {
      throw Error(print_brief(path) +
                  " was stored anew after the part was loaded from it, so nothing is stored over "
                  "it: load it again to work on what it holds now, store the part into another "
                  "group, or " +
                  rename_in_a_file);
    }
  }
  if (const std::string note = change->write(text); !note.empty()) host_.terminal.warn(note);
  loaded_from(Entry::label_of(path, read_only_datum(text, path).value()));
}

std::string PartLibrary::new_entry(const SaveRequest& request) {
  if (const std::string group = reserved_name_in(request.group); !group.empty())
    throw reserved_name(group, "choose another group");
  if (!files_.is_group(request.group)) throw no_group(files_, request.group, false);
  const std::string name = request.name.value_or(host_.model.node(request.object).name);
  if (!is_base_name(name)) throw Error(print_brief(name) + " cannot be the name of an entry");
  std::string path = request.group + "/" + name;
  if (name.starts_with('.')) {
    // The dialog names the entry after what it stores, unless it was given a name.
    throw reserved_name(name, request.name ? "give the entry another name" : rename_in_a_file);
  }
  if (files_.is_entry(path) || files_.is_group(path)) throw already_there(files_, path, request);
  return path;
}

std::string PartLibrary::existing_entry(const SaveRequest& request) {
  if (host_.model.node(request.object).profile) {
    // Asking for a group says what is wrong with a path that is neither.
    if (!files_.is_entry(request.group) && !files_.is_group(request.group))
      throw no_group(files_, request.group, true);
    require_kind(Entry(files_, request.group), request.group, false);
    return request.group;
  }

  std::string origin = host_.model.node(request.object).attributes.at(0).text_or_empty();
  if (parent_group(origin) != request.group)
    throw Error("the part did not come from the group " + print_brief(request.group));
  require_kind(Entry(files_, origin), origin, true);
  return origin;
}

// An emptied group is not copied in again, which is how a standard is uninstalled. A folder that
// cannot be read may hold its entries, so that is said rather than taken for empty.
bool PartLibrary::kx_catalog_check_installed_standard(const std::string& main_group) {
  try {
    const std::vector<CatalogFiles::Item> items = files_.list(main_group);
    if (std::ranges::any_of(items, [](const CatalogFiles::Item& item) { return !item.is_group; }))
      return true;
    for (const CatalogFiles::Item& item : items) {
      if (!item.error.empty()) host_.terminal.vn_display_error(item.error);
    }
  } catch (const Error& error) {
    host_.terminal.vn_display_error(error.what());
  }
  return false;
}

int PartLibrary::kx_cat_uict_group_csl_file_to_ltab(const std::string& group,
                                                    const std::string& table) {
  try {
    if (!files_.is_group(group)) return 1;
    // A group that cannot be read is still a group, and what is stored into it says why it fails.
    std::vector<CatalogFiles::Item> items;
    try {
      items = files_.list(group);
    } catch (const Error&) {
    }
    std::vector<List> rows;
    rows.reserve(items.size());
    for (const CatalogFiles::Item& item : items) rows.push_back({item.path, item.is_group});
    host_.tables.create(table, {"object", "group"}, std::move(rows));
    return 0;
  } catch (const Error&) {
    return 1;
  }
}

// One size of a parametric entry has that size as its second attribute.
bool PartLibrary::kx_catalog_check_dyn_generic_part(Object part) {
  return kx_catalog_get_dyn_rset(part) &&
         host_.model.node(part).attributes.at(1).text_or_empty().empty();
}

std::vector<std::string> PartLibrary::kx_catalog_lies_object_attributes(Object part) {
  std::vector<std::string> texts;
  for (const Value& attribute : host_.model.node(part).attributes.items())
    texts.push_back(attribute.text_or_empty());
  return texts;
}

}  // namespace standin
