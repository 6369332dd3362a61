/*
 * Prints messages to standard error and returns at once, without waiting for the user.
 */
#include "MessageBox.h"

#include <cstdio>

namespace velk {
namespace {

class ConsoleMessageBox final : public MessageBoxService {
public:
    int show(QWidget*, const std::string& text, const std::string& caption,
             unsigned style) override
    {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        // Only the Yes/No bit decides; the icon and default-button flags have no effect.
        return (style & MB_YESNO) ? IDNO : IDOK;
    }
};

} // namespace

MessageBoxService& consoleMessageBox()
{
    static ConsoleMessageBox console;
    return console;
}

} // namespace velk
