#include "standin/console/console.h"

#include <algorithm>
#include <csignal>
#include <new>
#include <ostream>
#include <sstream>
#include <utility>

#include "standin/console/signals.h"
#include "standin/host/model_file.h"

namespace standin {
namespace {

bool is_view_name(const Value& head) {
  return head.is_symbol("model") || head.is_symbol("panel") || head.is_symbol("menu") ||
         head.is_symbol("catalog");
}

bool is_view(const Value& datum) { return datum.items().size() == 1 && is_view_name(datum.at(0)); }

// A form that some dialog's prompt takes; a point has no name.
bool is_answer_form(const Value& datum) {
  const Value& head = datum.at(0);
  return !head.symbol() || head.is_symbol("pick") || head.is_symbol("choose") ||
         head.is_symbol("direction") || head.is_symbol("axis") || head.is_symbol("move");
}

// Commands are looked up where the user types them.
std::string user_symbol(const Value& datum) {
  const std::string& name = datum.symbol()->name;
  return name.find(':') == std::string::npos ? "pux::" + name : name;
}

std::string print_input(const Value& head, const List& arguments) {
  std::string text = print_brief(head);
  for (const Value& argument : arguments) text += ' ' + print_brief(argument);
  return text;
}

const char* signal_name(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "SIGTERM";
  }
}

}  // namespace

Console::Console(Workstation& workstation, User user)
    : host_(workstation.host), addon_(workstation.addon), user_(user) {
  host_.terminal.ask = [this](const std::string& prompt, Terminal::TypedAhead typed_ahead) {
    return ask(prompt, typed_ahead);
  };
}

Console::~Console() { host_.terminal.ask = nullptr; }

void Console::run(Reader& reader) {
  reader_ = &reader;
  broke_off_ = false;
  // Without it a person would take the silence after Return for a program that hangs.
  if (user_ == User::person)
    reader.continues = [this] { host_.terminal.out() << "... " << std::flush; };
  while (const std::optional<Input> input =
             next(host_.loop.has_action() ? host_.loop.current().prompt : "")) {
    try {
      handle(*input);
    } catch (const Error& error) {
      host_.terminal.vn_display_error(error.what());
    } catch (const std::exception& error) {
      report_failure(*input, error);
    }
  }
  reader.continues = nullptr;
  reader_ = nullptr;
}

void Console::end_input() {
  const std::vector<std::string> open = host_.loop.open_titles();
  std::string titles;
  for (std::size_t at = 0; at < open.size(); ++at)
    titles += (at == 0 ? "" : at + 1 == open.size() ? " and " : ", ") + open[at];
  if (!open.empty()) report_cancelled_at_end(titles, open.size());
  host_.loop.cancel_waiting();
  host_.terminal.location.clear();
}

void Console::report_cancelled_at_end(const std::string& what, std::size_t count) {
  host_.terminal.vn_display_error(
      (ended_by_.empty() ? "the input ended" : ended_by_ + " ended the session") + " while " +
      what + (count == 1 ? " was open; it is cancelled" : " were open; they are cancelled"));
}

// Only that input is lost, and not the session's work.
void Console::report_failure(const Input& input, const std::exception& failure) {
  const std::string doing = "running " + print_input(input.datum, input.arguments);
  host_.terminal.vn_display_error(
      dynamic_cast<const std::bad_alloc*>(&failure) != nullptr
          ? memory_ran_out(doing)
          : doing + " stopped at a fault of the program: " + failure.what());
}

// Reading

std::optional<Console::Input> Console::next(const std::string& prompt, Asker asker) {
  if (const auto cancelled = std::exchange(question_cancelled_in_, std::nullopt);
      cancelled && host_.loop.depth() < cancelled->second) {
    host_.terminal.display(cancelled->first + " is cancelled with it.");
  }
  if (unread_) return std::exchange(unread_, {});
  if (const std::optional<std::string> line = host_.loop.take_buffered()) {
    std::istringstream text(*line);
    Reader queued(text, "queued input");
    return with_arguments(queued, queued.read().value_or(Value()));
  }
  while (reader_) {
    std::string failure;
    try {
      if (const int signal = take_signal()) {
        if (std::optional<Input> cancel = on_signal(signal, prompt, asker)) return cancel;
        continue;
      }
      return read(prompt);
    } catch (const Reader::Dropped& error) {
      typing_ = false;
      host_.terminal.location.clear();
      host_.terminal.vn_display_error(
          std::string(error.what()) +
          "; the input that holds it is skipped to the end of its line");
      continue;
    } catch (const Interrupted&) {
      continue;  // the signal is taken above
    } catch (const Error& error) {
      // The reader names the place itself.
      failure = error.what();
    } catch (const std::bad_alloc&) {
      failure = memory_ran_out("reading the input");
    }
    typing_ = false;
    host_.terminal.location.clear();
    host_.terminal.vn_display_error(failure);
    // A person can try again; a script would go on in the middle of the broken form.
    if (user_ == User::script) {
      broke_off_ = true;
      reader_ = nullptr;
    }
  }
  return std::nullopt;
}

// Ctrl-C at a terminal is the host's Escape key: it drops the line being typed and cancels what
// waits for it. Any other signal ends the input where it is, and the session ends as at its end.
std::optional<Console::Input> Console::on_signal(int signal, const std::string& prompt,
                                                 Asker asker) {
  if (signal == SIGINT && user_ == User::person) {
    host_.terminal.out() << '\n';
    // It comes from no line of the input.
    host_.terminal.location.clear();
    if (prompt.empty() && !host_.loop.has_action()) return std::nullopt;
    // A dialog that waits takes the cancel itself; else running code asks a question, also a
    // procedure that was typed while a dialog waits, which that dialog outlives.
    const bool dialog = asker == Asker::dialog;
    host_.terminal.display((dialog ? host_.loop.title(host_.loop.current().dialog)
                                   : print_brief(prompt.substr(0, prompt.find(" [")))) +
                           " is cancelled by Ctrl-C.");
    note_question_cancelled(asker);
    return Input{Symbol{"cancel"}};
  }
  // Not after what the person has typed so far.
  if (std::exchange(typing_, false)) host_.terminal.out() << '\n';
  ended_by_ = signal_name(signal);
  host_.terminal.display(ended_by_ + " ends the session here, as the end of the input would.");
  reader_ = nullptr;
  return std::nullopt;
}

// The dialog whose code asked may end with its question, as after a cancel typed there; that is
// said once the cancel has been taken, at the next prompt.
void Console::note_question_cancelled(Asker asker) {
  if (asker == Asker::question && host_.loop.panel_depth() > 0) {
    question_cancelled_in_.emplace(host_.loop.title(host_.loop.panel_dialog()),
                                   host_.loop.panel_depth());
  }
}

std::optional<Console::Input> Console::read(const std::string& prompt) {
  show_panel();
  typing_ = user_ == User::person;
  if (typing_ && reader_->at_end_of_line()) {
    host_.terminal.out() << prompt << (prompt.empty() ? "> " : "\n> ") << std::flush;
  }
  std::optional<Value> datum = reader_->read();
  typing_ = false;
  if (!datum) {
    // The end is final, also where a terminal would give more after Ctrl-D, and whatever asked
    // ends with it. What follows starts on a line of its own, not after the prompt.
    if (user_ == User::person) host_.terminal.out() << '\n';
    reader_ = nullptr;
    return std::nullopt;
  }

  Input input = with_arguments(*reader_, std::move(*datum));
  // Also at a terminal, where standard error may go to a file.
  host_.terminal.location = reader_->location();
  if (user_ == User::script) echo(prompt, input);
  return input;
}

// A mistyped command takes its arguments along, or they would reach the dialog that is open.
Console::Input Console::with_arguments(Reader& reader, Value datum) {
  Input input{std::move(datum)};
  for (const char* word : {"ok", "cancel", "abort", "help", "yes", "no"}) {
    if (!input.datum.symbol() || input.datum.is_symbol(word)) return input;
  }
  while (std::optional<Value> argument = reader.read_argument())
    input.arguments.push_back(std::move(*argument));
  return input;
}

// The prompt's hint in brackets is for someone who has yet to type.
void Console::echo(const std::string& prompt, const Input& input) {
  std::ostream& out = host_.terminal.out();
  out << prompt.substr(0, prompt.find(" [")) << "> "
      << print_input(typed(input.datum), input.arguments) << '\n';
}

// A symbol as the user wrote it, when it came from the user's input.
Value Console::typed(const Value& datum) const {
  const bool read =
      datum.symbol() && reader_ && lower_case(reader_->spelling()) == datum.symbol()->name;
  return read ? Symbol{reader_->spelling()} : datum;
}

// A person sees it whenever it has changed, a script only on request.
void Console::show_panel() {
  if (user_ != User::person || !reader_->at_end_of_line()) return;
  const bool waits = host_.loop.current().waiting != Action::Waiting::no;
  std::string panel = waits ? host_.panels.text(host_.loop.panel_dialog()) : "";
  if (panel != shown_panel_) host_.terminal.out() << panel;
  shown_panel_ = std::move(panel);
}

// Acting

void Console::handle(const Input& input) {
  if (handle_aside(input)) return;
  const Value& datum = input.datum;
  Loop& loop = host_.loop;

  if (is_command(datum)) return run_command(input);
  if (datum.is_symbol("yes") || datum.is_symbol("no")) throw Error("no question is open");
  const bool ends = datum.is_symbol("ok") || datum.is_symbol("cancel") || datum.is_symbol("abort");
  if (datum.symbol() && !ends) {
    const std::string prompt = loop.has_action() ? loop.current().prompt : "";
    if (const std::size_t hint = prompt.find(" ["); hint != std::string::npos)
      throw Error("there is no command " + print_brief(datum) + ", and the prompt takes " +
                  prompt.substr(hint + 2, prompt.size() - hint - 3) +
                  "; (menu) lists the commands");
    throw Error("there is no command " + print_brief(datum) +
                "; (menu) lists the commands, help the input");
  }
  // Settings piped in, as a model can be, are named as the SCRIPT that holds them would be.
  if (!loop.has_action() && kind_of(datum) == FileKind::settings)
    throw Error("there is no input " + print_brief(datum) + looks_like(FileKind::settings));
  if (!loop.has_action() && !datum.symbol() && !datum.items().empty() && !is_answer_form(datum))
    throw Error("there is no input " + print_brief(datum) + "; help lists the input");
  if (!loop.has_action())
    throw Error(print_brief(datum) + " needs an open dialog; (menu) lists the commands");

  if (datum.is_symbol("abort")) return loop.abort();
  if (ends)
    return loop.terminate(datum.is_symbol("ok") ? Action::Termination::ok
                                                : Action::Termination::cancel);
  if (!datum.at(0).is_symbol("choose")) return loop.feed(datum);
  if (Value choice = addon_.browser.choose(datum)) loop.feed(std::move(choice));
}

// What it does not take is shown at once, also for the rest of the command's line.
std::optional<Value> Console::ask(const std::string& prompt, Terminal::TypedAhead typed_ahead) {
  for (;;) {
    std::optional<Input> input;
    std::optional<Value> ahead;
    if (typed_ahead == Terminal::TypedAhead::taken) ahead = host_.loop.take_typed_ahead();
    if (ahead) {
      input = Input{std::move(*ahead)};
    } else if (!(input = next(prompt, Asker::question))) {
      break;
    }
    if (input->datum.is_symbol("abort")) throw Aborted();
    if (input->datum.is_symbol("cancel")) return std::nullopt;
    try {
      if (handle_aside(*input)) continue;
      if (!is_command(input->datum)) return input->datum;
      // Before the question is cancelled for it. One that is not available now is refused as at
      // the top prompt, which names the words of its line too, and the question stays open.
      try {
        addon_.suite.require_enabled(input->datum.symbol()->name);
      } catch (const Error&) {
        run_command(*input);
        continue;
      }
      if (!host_.loop.may_start_inside(action_eval(*input))) {
        host_.terminal.display(cancelled_notice(print_brief(prompt.substr(0, prompt.find(" ["))),
                                                print_brief(typed(input->datum))));
        unread_ = std::move(input);
        return std::nullopt;
      }
      run_command(*input);
    } catch (const Error& error) {
      host_.terminal.vn_display_error(error.what());
    } catch (const std::exception& error) {
      report_failure(*input, error);
    }
  }
  // The input has ended: the question is cancelled, and with it maybe the dialog that asked it.
  report_cancelled_at_end(print_brief(prompt.substr(0, prompt.find(" ["))), 1);
  note_question_cancelled(Asker::question);
  return std::nullopt;
}

// What disturbs no dialog.
bool Console::handle_aside(const Input& input) {
  if (const Value& head = input.datum.at(0); is_view_name(head) && !is_view(input.datum)) {
    throw Error("(" + head.symbol()->name + ") takes no argument" +
                (head.is_symbol("model") ? "; a model file is given with --model FILE" : ""));
  }
  if (is_view(input.datum)) {
    print_view(input.datum.at(0).symbol()->name);
  } else if (input.datum.is_symbol("help")) {
    help();
  } else {
    return false;
  }
  return true;
}

void Console::print_view(const std::string& view) {
  std::ostream& out = host_.terminal.out();
  if (view == "model") {
    print_model(host_.model, out);
  } else if (view == "menu") {
    host_.menus.print(out);
  } else if (view == "catalog") {
    addon_.browser.print();
  } else {
    shown_panel_ = host_.panels.text(host_.loop.panel_dialog());
    out << (shown_panel_.empty() ? "No panel is open.\n" : shown_panel_);
  }
}

// The help document, at the open dialog's page, and then what can be typed.
void Console::help() {
  if (const std::string dialog = host_.loop.panel_dialog(); !dialog.empty()) {
    host_.framework.registration(dialog).ui.help_action();
  } else {
    host_.menus.help();
  }
  host_.terminal.out() << input_text;
}

bool Console::is_command(const Value& datum) const {
  return datum.symbol() && (addon_.suite.available_command(datum.symbol()->name) ||
                            host_.environment.is_procedure(user_symbol(datum)));
}

Value Console::action_eval(const Input& command) const {
  const std::string* line = addon_.suite.available_command(command.datum.symbol()->name);
  const Value name = line ? Symbol{line->substr(0, line->find(' '))} : command.datum;
  return host_.environment.property(user_symbol(name), "frame2::action-eval");
}

void Console::run_command(const Input& command) {
  Input call{command.datum};
  if (const std::string* line = addon_.suite.available_command(command.datum.symbol()->name)) {
    std::istringstream text(*line);
    Reader reader(text, "available command");
    call = with_arguments(reader, reader.read().value_or(Value()));
  }
  call.arguments.insert(call.arguments.end(), command.arguments.begin(), command.arguments.end());
  // Named as typed, at the command's line: the command may read further lines before it ends.
  const std::string name = print_brief(typed(command.datum));
  const std::string line = host_.terminal.location;
  List unread;
  try {
    addon_.suite.require_enabled(command.datum.symbol()->name);
    host_.environment.funcall(user_symbol(call.datum), call.arguments);
    unread = host_.loop.take_unread_arguments();
  } catch (const Aborted&) {
    // A dialog ends through its exception path by itself; a plain procedure just stops where it
    // asked, and an open dialog goes on.
    unread = host_.loop.take_unread_arguments();
  } catch (const Error& error) {
    // A command that fails, or is refused before its dialog starts, has taken none of them.
    host_.terminal.vn_display_error(error.what());
    host_.loop.take_unread_arguments();
    unread = call.arguments;
  }
  // Every word of the line is taken or named, so that none is lost without a word. Those of the
  // command line behind an availability name come first, and are no words that the user typed.
  const std::size_t typed_count = std::min(unread.size(), command.arguments.size());
  const std::string here = std::exchange(host_.terminal.location, line);
  for (auto word = unread.end() - static_cast<std::ptrdiff_t>(typed_count); word != unread.end();
       ++word) {
    host_.terminal.vn_display_error(print_brief(*word) + " is not expected here; " + name +
                                    " has ended without taking it");
  }
  host_.terminal.location = here;
}

}  // namespace standin
