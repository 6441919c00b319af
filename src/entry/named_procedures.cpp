/*
 * Turns calls by name, whose arguments arrive as one Lisp list, into calls of typed C++ functions,
 * and packs the results into values again. Small adapters pick arguments by position and convert
 * them; the define functions at the end register them with the runtime under the module's package,
 * each with its arity. Procedures that need no argument go through define_procedure instead. The
 * adapters keep no state of their own and share only the Module passed to them.
 */
#include "entry/named_procedures.h"

#include <algorithm>
#include <limits>

#include "core/helpers.h"
#include "core/model_management.h"
#include "core/settings.h"
#include "host/error.h"
#include "placement/load_procedures.h"

namespace catalog {
namespace {

// Arguments that were left out read as NIL.
using Function = Value (*)(Module& module, const Value& arguments);

void define(Module& module, const std::string& name, Arity arity, Function function) {
  // The closure holds the module by reference, so the module must outlive the registered
  // procedure.
  module.runtime.MFnew(module_package + name, arity, [&module, function](const List& arguments) {
    return function(module, arguments);
  });
}

Object required_object(const Value& argument, const std::string& name) {
  const std::optional<Object> object = argument.object();
  if (!object) throw Error(name + " must be an object of the model");
  return *object;
}

// As a list, a hole pattern has its type third and its face entries seventh, each with its face
// fifth.
HolePattern to_hole_pattern(const Value& record) {
  // The whole record is kept beside the parsed fields, so that a pattern can go back to the caller
  // as Lisp data.
  HolePattern pattern{record.at(2).text_or_empty(), {}, record};
  for (const Value& entry : record.at(6).items())
    pattern.faces.push_back(required_object(entry.at(4), "a face entry"));
  return pattern;
}

Value to_pair(const std::optional<LoadResult>& loaded) {
  // Without a load the answer is still a list of two, both NIL, so a caller can read both places
  // either way.
  return loaded ? List{loaded->teil_bgr, loaded->teil_bgr_v} : List(2);
}

Value set_standards_name(Module& module, const Value& arguments) {
  // The list's length tells a flag left out from one given as NIL: one argument yields true, two
  // with NIL second yield false.
  return kx_catalog_set_standards_name(module, arguments.at(0),
                                       arguments.items().size() < 2 || arguments.at(1));
}

Value load_new_owner(Module& module, const Value& arguments) {
  const Value& teil_bgr = arguments.at(1);
  const Value& teil_bgr_v = arguments.at(2);
  // With either part NIL nothing is loaded, the owner is not even checked, and the two values go
  // back as they came.
  if (teil_bgr && teil_bgr_v) {
    kx_catalog_load_new_owner(module, required_object(arguments.at(0), "besitzer"),
                              required_object(teil_bgr, "teil-bgr"));
  }
  return List{teil_bgr, teil_bgr_v};
}

Value reduce_lb_to_zvx_holes(Module& module, const Value& arguments) {
  const ReducedPattern reduced = kx_catalog_reduce_lb_to_zvx_holes(
      module, required_object(arguments.at(0), "fl-in"), to_hole_pattern(arguments.at(1)));
  return List{reduced.pattern ? reduced.pattern->record : Value(), reduced.faces};
}

Value laden_nach_neu(Module& module, const Value& arguments) {
  // The flags stand at positions 0, 5 and 6; a call with one argument leaves the last two false.
  const LoadSource source{static_cast<bool>(arguments.at(0)), static_cast<bool>(arguments.at(5)),
                          static_cast<bool>(arguments.at(6))};
  return to_pair(
      kx_catalog_laden_nach_neu(module, source, arguments.at(1).object(),
                                {{}, arguments.at(2), arguments.at(3), arguments.at(4)}));
}

Value laden_nach_auswahl(Module& module, const Value& arguments) {
  // An index beyond int names no situation either, so it saturates rather than wraps round to one
  // that exists.
  const auto einbau = static_cast<int>(
      std::clamp<std::int64_t>(arguments.at(1).integer().value_or(1),
                               std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  // With the index left out, einbau is 1. Given 4294967297, the clamp yields 2147483647, where a
  // bare cast to a 32-bit int would yield 1.
  return to_pair(kx_catalog_laden_nach_auswahl(
      module, arguments.at(0).object(), einbau, arguments.at(3).object(),
      {arguments.at(2), arguments.at(4), arguments.at(5), arguments.at(6)}));
}

}  // namespace

void define_core_procedures(Module& module) {
  define_procedure(module, "kx-catalog-get-qd-or-qj-state", kx_catalog_get_qd_or_qj_state);
  define_procedure(module, "kx-catalog-activate-qde-kopp", kx_catalog_activate_qde_kopp);
  define_procedure(module, "kx-catalog-activate-jvxe-kopp", kx_catalog_activate_jvxe_kopp);
  define_procedure(module, "kx-catalog-get-qde-loesung", kx_catalog_get_qde_loesung);
  define_procedure(module, "kx-catalog-get-jvxe-loesung", kx_catalog_get_jvxe_loesung);
  define_procedure(module, "kx-catalog-set-persist-data-last-part",
                   kx_catalog_set_persist_data_last_part);
  define_procedure(module, "kx-catalog-get-main-group-name", kx_catalog_get_main_group_name);
  define(module, "kx-catalog-set-standards-name", {1, 2}, set_standards_name);
  define(module, "kx-catalog-load-new-owner", {3, 3}, load_new_owner);
  define_procedure(module, "kx-catalog-load-get-init-val-owner",
                   kx_catalog_load_get_init_val_owner);
  define_procedure(module, "kx-catalog-gen-temp-string",
                   [](Module&) { return kx_catalog_gen_temp_string(); });
  define(module, "kx-catalog-reduce-lb-to-zvx-holes", {2, 2}, reduce_lb_to_zvx_holes);
}

void define_laden_zuletzt(Module& module) {
  define_procedure(module, "kx-catalog-laden-zuletzt", kx_catalog_laden_zuletzt);
}

void define_load_procedures(Module& module) {
  // The upper bound of 7 matches the highest position that both adapters read, 6; raise them
  // together.
  define(module, "kx-catalog-laden-nach-neu", {1, 7}, laden_nach_neu);
  define(module, "kx-catalog-laden-nach-auswahl", {0, 7}, laden_nach_auswahl);
}

}  // namespace catalog
