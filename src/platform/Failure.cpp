/*
 * Fills in the message text when only a code is given.
 */
#include "platform/Failure.h"

#include "platform/RuntimeMessages.h"

namespace tw {

RuntimeError::RuntimeError(long code) : Failure(runtimeErrorText(code)), m_code(code) {}

} // namespace tw
