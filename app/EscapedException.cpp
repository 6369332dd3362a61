/*
 * Finds words for the exception being handled and shows them in an error box. The text function
 * rethrows the exception to learn its kind, and falls back on its type name when there is no
 * message.
 */
#include "EscapedException.h"

#include "platform/ui/MessageBox.h"

#include <cxxabi.h>
#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

namespace velk {
namespace {

// The type of the exception in flight, as the source spells it where the runtime
// can tell.
std::string currentExceptionType()
{
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (!type)
        return "an exception of unknown type";
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so free has to release it.
    const std::unique_ptr<char, decltype(&std::free)> readable(
        abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), &std::free);
    return std::string("an exception of type ") + (status == 0 && readable ? readable.get() : type->name());
}

} // namespace

std::string escapedExceptionText()
{
    // A bare throw with no exception in flight would end the program through std::terminate.
    if (!std::current_exception())
        return "An unexpected error occurred.";
    try {
        throw;
    } catch (const std::exception& e) {
        if (e.what() && *e.what())
            return e.what();
    } catch (...) {
    }
    return "An unexpected error occurred: " + currentExceptionType() + ".";
}

void showEscapedException(MessageBoxService& messages)
{
    messages.show(nullptr, escapedExceptionText(), kAppTitle, MB_ICONERROR);
}

} // namespace velk
