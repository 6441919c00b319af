#pragma once

#include "standin/host/common.h"

namespace standin {

// The English texts, each at the index of its message.
Value message_vector();

}  // namespace standin
