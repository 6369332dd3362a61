#pragma once

#include "HelpViewer.h"

#include <QDialog>

class QPushButton;
class QTextBrowser;

namespace velk {

/// The built-in help viewer: a page in a text browser with "Back" and "Close".
/// Links between the help pages open in the same window, web and mail links go to
/// the desktop; the caption follows the page's title.
class HelpBrowser final : public QDialog {
public:
    explicit HelpBrowser(QWidget* parent = nullptr);

    /// Shows the page at `path`.
    void openPage(const std::string& path);

private:
    QTextBrowser* m_text;
    QPushButton* m_back;
};

/// The HelpViewer that shows pages in a HelpBrowser, modal over the owner.
class QtHelpViewer final : public HelpViewer {
public:
    void showPage(const std::string& path, QWidget* owner) override;
};

} // namespace velk
