/*
 * Logs a listener's exception here, so event.h needs no log header.
 */
#include "engine/event.h"

#include <string>

#include "engine/log.h"

namespace engine::detail {

void LogListenerException(const char* what) { LogError(std::string("event listener: ") + what); }

}  // namespace engine::detail
