#include "TerminalMessageBox.h"

#include "TerminalText.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace velk::cli {

TerminalMessageBox::TerminalMessageBox(int fixedAnswer) : m_fixedAnswer(fixedAnswer) {}

int TerminalMessageBox::show(QWidget*, const std::string& message, const std::string& title,
                             unsigned style)
{
    // The text may hold a file's name anywhere: one line per message, with every
    // line break written out, is the only form in which no name forges a line.
    const std::string text = terminalText(message);
    const std::string caption = terminalText(title);
    if (!(style & MB_YESNO)) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        return IDOK;
    }
    if (m_fixedAnswer != 0)
        return m_fixedAnswer;
    if (isatty(STDIN_FILENO) != 1) {
        std::fprintf(stderr, "%s: %s [y/N] n (no terminal)\n", caption.c_str(), text.c_str());
        return IDNO;
    }
    std::fprintf(stderr, "%s: %s [y/N] ", caption.c_str(), text.c_str());
    std::fflush(stderr);
    char line[64] = {};
    if (!std::fgets(line, sizeof line, stdin))
        return IDNO;
    const std::string answer(line);
    return answer.rfind("y", 0) == 0 || answer.rfind("Y", 0) == 0 ? IDYES : IDNO;
}

} // namespace velk::cli
