/*
 * Builds a session around its own copy of the given services.
 */
#include "session/Session.h"

namespace velk {

Session::Session(const Services& services) : services(services) {}

Session::~Session() = default;

} // namespace velk
