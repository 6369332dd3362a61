#pragma once

namespace velk {

/// While it lives (around the construction of the application object): when Qt finds
/// no display it can open, the program writes to standard error what it would have
/// shown and ends, instead of letting Qt abort. A start with arguments writes the
/// start-up message for a start on a file and ends with 0, as it would with a
/// display; a plain start says that it needs a display and ends with 1.
class NoDisplayExit {
public:
    explicit NoDisplayExit(bool startedWithArguments);
    ~NoDisplayExit();
    NoDisplayExit(const NoDisplayExit&) = delete;
    NoDisplayExit& operator=(const NoDisplayExit&) = delete;
};

} // namespace velk
