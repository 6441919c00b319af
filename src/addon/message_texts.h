#pragma once

#include "addon/messages.h"
#include "host/value.h"

namespace catalog {

// The English texts of the messages, as the message vector `variable::kx_catalog_msg` holds them:
// a list with the text of each `Message` at its number, and NIL at the numbers that no message
// has. A host in another language sets its own texts at the same numbers, with each "~a" where the
// English text has it.
Value english_message_texts();

}  // namespace catalog
