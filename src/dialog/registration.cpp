/*
 * Makes a dialog definition into a command that the host can start. `register_dialog` puts the
 * definition on the heap once and shares it between the command, the transitions and each run, so
 * it outlives the registration. The symbol is announced first, then the command and the
 * transitions are stored under it, and last the framework gets the panel data and the toolbox
 * entry. No run exists until the host starts the state machine that the command hands it.
 */
#include "dialog/registration.h"

#include <algorithm>

#include "dialog/machine.h"
#include "dialog/panel.h"
#include "dialog/transitions.h"
#include "host/runtime.h"

namespace catalog {
namespace {

void announce_action(Module& module, const Definition& dialog) {
  const std::string symbol = dialog.symbol();
  Runtime& runtime = module.runtime;

  constexpr const char* action_list = "pers::*actions*";
  List actions = module.get(action_list).items();
  // A symbol that is already listed keeps its place, so registering a dialog twice leaves one
  // entry. A new one goes to the front.
  if (std::ranges::find(actions, Value(Symbol{symbol})) == actions.end()) {
    actions.insert(actions.begin(), Symbol{symbol});
  }
  module.set(action_list, std::move(actions));

  // Named, since the host need not keep the module's package current after loading it.
  runtime.shadowing_import(symbol, "pux");
  runtime.export_symbol(symbol, module_package_name);
  runtime.import(symbol, "wex");
  runtime.export_symbol(symbol, "wex");

  const Symbol mode{dialog.interrupts ? "frame2::interrupt" : "frame2::terminateal"};
  runtime.put_property(symbol, "frame2::action-eval", List{mode, 0});
  module.framework.set_action_frame_type_from_action_definition(
      symbol, dialog.interrupts ? FrameType::no_frame : FrameType::user_frame);
}

// The procedure holds the definition and the factory itself, but the module only by reference, so
// the module must outlive the command.
Procedure command(Module& module, std::shared_ptr<const Definition> dialog, RunFactory make_run) {
  return
      [&module, dialog = std::move(dialog), make_run = std::move(make_run)](const List& arguments) {
        // The run is made only at its start: by then the host has ended the dialog that was open.
        const StateMachine machine = [dialog, make_run,
                                      run = std::shared_ptr<Machine>()](Call call) mutable {
          // `run` is a shared pointer so that copies of the machine work on the same run. A call
          // that comes before the start finds it null and does nothing; another start replaces the
          // run.
          if (call == Call::start) run = std::make_shared<Machine>(make_run(dialog));
          if (run) (*run)(call);
        };
        return dialog->interrupts
                   ? module.loop.eval_action_interrupt(dialog->symbol(), machine, arguments)
                   : module.loop.eval_action_terminateal(dialog->symbol(), machine, arguments);
      };
}

}  // namespace

void register_dialog(Module& module, Definition definition, RunFactory make_run) {
  const auto dialog = std::make_shared<const Definition>(std::move(definition));
  // Must be owned by a shared pointer before `store` is called, since `store` uses
  // `shared_from_this`.
  const auto transitions = std::make_shared<const Transitions>(module, dialog);
  const std::string symbol = dialog->symbol();

  announce_action(module, *dialog);
  module.runtime.MFnew(symbol, {0, Arity::any}, command(module, dialog, std::move(make_run)));
  transitions->store();
  if (dialog->has_panel()) {
    module.runtime.MFnew(dialog->framework_symbol("-install-function"), {0, 0},
                         [transitions](const List&) {
                           transitions->install();
                           return Value();
                         });
    module.runtime.MFnew(dialog->framework_symbol("-update-dependent-variables"), {1, 1},
                         [transitions](const List& arguments) {
                           transitions->update_dependent_variables(arguments[0]);
                           return Value();
                         });
  }

  DialogFramework& framework = module.framework;
  framework.set_dialog_ui_data(symbol, dialog_ui_data(module, *dialog));
  // A panel's title is asked of the framework, hence after its data has been set; a dialog without
  // a panel takes the title from its definition.
  framework.attach_dialog_to_toolbox(
      symbol, dialog->has_panel() ? framework.get_dialog_title(symbol) : dialog->title.in(module));
}

}  // namespace catalog
