#pragma once

#include <string>

class QWidget;

namespace velk {

/// The program's own viewer for its help pages, for desktops that have no web
/// browser to show them.
class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    /// Shows the page at `path` (links between pages work) over `owner` and returns
    /// when the user has closed it.
    virtual void showPage(const std::string& path, QWidget* owner) = 0;
};

} // namespace velk
