/*
 * Runs a command between the loop's begin and end marks for an action call, and turns an Error it
 * throws into an Outcome without success.
 */
#include "dialog/action_call.h"

#include "host/action_loop.h"
#include "host/error.h"
#include "host/system.h"

namespace catalog {
namespace {

class ActionCall {
 public:
  explicit ActionCall(ActionLoop& loop) : loop_(loop) { loop_.begin_action_call(); }
  ActionCall(const ActionCall&) = delete;
  ActionCall& operator=(const ActionCall&) = delete;
  ~ActionCall() { loop_.end_action_call(); }

 private:
  ActionLoop& loop_;
};

}  // namespace

Outcome run_action_call(Module& module, const std::function<Value()>& command, OnFailure failure) {
  try {
    const ActionCall call(module.loop);
    return {true, command()};
  } catch (const Error& error) {
    // Unwinding has already ended the action call when the message is shown.
    if (failure == OnFailure::show_error) module.displays.vn_display_error(error.what());
    return {};
  }
}

}  // namespace catalog
