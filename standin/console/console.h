#pragma once

#include <optional>
#include <string>

#include "standin/console/workstation.h"
#include "standin/host/lisp.h"

namespace standin {

// Reads the user's input and hands it to whatever waits for it.
class Console {
 public:
  // A person sees each prompt before they type; a script's input is echoed after its prompt.
  enum class User { person, script };

  Console(Workstation& workstation, User user);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  ~Console();

  // Takes all the input. A dialog may still be open afterwards.
  void run(Reader& reader);
  // Cancels an open dialog, which is an error.
  void end_input();
  // Whether a script stopped at something that could not be read.
  bool broke_off() const { return broke_off_; }

 private:
  struct Input {
    Value datum;
    List arguments;  // of a command
  };

  // Of what the end of the input, or a signal that ended it, cancels: `count` dialogs or questions.
  void report_cancelled_at_end(const std::string& what, std::size_t count);
  void report_failure(const Input& input, const std::exception& failure);
  // Who waits for the input: the topmost dialog, or a question or browser of running code.
  enum class Asker { dialog, question };
  std::optional<Input> next(const std::string& prompt, Asker asker = Asker::dialog);
  std::optional<Input> on_signal(int signal, const std::string& prompt, Asker asker);
  void note_question_cancelled(Asker asker);
  std::optional<Input> read(const std::string& prompt);
  Input with_arguments(Reader& reader, Value datum);
  void echo(const std::string& prompt, const Input& input);
  Value typed(const Value& datum) const;
  void show_panel();

  void handle(const Input& input);
  std::optional<Value> ask(const std::string& prompt, Terminal::TypedAhead typed_ahead);
  bool handle_aside(const Input& input);
  void print_view(const std::string& view);
  void help();
  bool is_command(const Value& datum) const;
  // The command's frame2::action-eval, which says whether it ends the open dialog.
  Value action_eval(const Input& command) const;
  void run_command(const Input& command);

  Host& host_;
  Addon& addon_;
  User user_;
  Reader* reader_ = nullptr;
  std::optional<Input> unread_;
  std::string shown_panel_;
  bool broke_off_ = false;
  // Whether a person is at a prompt, where the cursor stands after what they typed.
  bool typing_ = false;
  // The signal that ended the input, if one did.
  std::string ended_by_;
  // The dialog in which Ctrl-C cancelled a question, while it is not known whether that dialog
  // goes on: its title and its depth on the loop's stack.
  std::optional<std::pair<std::string, std::size_t>> question_cancelled_in_;
};

// Writes the session's model to --save at its end, or says why it cannot.
void save_at_the_end(Host& host, const Options& options);

// The whole program; returns its exit status.
int run_program(const Options& options, std::istream& input, Console::User user, std::ostream& out,
                std::ostream& errors);

}  // namespace standin
