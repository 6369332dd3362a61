#pragma once

#include "platform/ui/MessageBox.h"

namespace velk::cli {

/// Messages of the command line on standard error. Questions are answered from
/// --yes / --no when given, else asked on the terminal (standard input), and
/// answered No when there is none.
class TerminalMessageBox final : public MessageBoxService {
public:
    /// `fixedAnswer` is IDYES, IDNO, or 0 to ask.
    explicit TerminalMessageBox(int fixedAnswer);

    int show(QWidget* owner, const std::string& text, const std::string& caption,
             unsigned style) override;

private:
    int m_fixedAnswer;
};

} // namespace velk::cli
