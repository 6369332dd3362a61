#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QListWidget;

namespace velk::shellhost {

/// One line the chooser offers: the entry's text and its help text.
struct ChooserEntry {
    std::string text;
    std::string helpText;
};

/// The context menu as a small window, for a Wayland desktop: there a popup menu
/// needs a parent window the user has just clicked in, so a menu of its own opens
/// wherever the compositor puts it and a click outside does not close it. The
/// window lists the entries (the help text of the one under the focus beneath
/// them); Enter, a click or a double click runs one; Escape, the close box or a
/// click on another window closes it without a choice.
class EntryChooser : public QDialog {
    Q_OBJECT
public:
    /// `selection` says what the entries act on ("report.txt", "3 files").
    EntryChooser(const std::vector<ChooserEntry>& entries, const QString& selection,
                 QWidget* parent = nullptr);

    /// The index of the chosen entry once the window has closed with a choice, else -1.
    int chosen() const { return m_chosen; }

protected:
    bool event(QEvent* event) override;

private:
    void choose(int row);

    QListWidget* m_list = nullptr;
    QLabel* m_help = nullptr;
    int m_chosen = -1;
    bool m_wasActive = false;
};

} // namespace velk::shellhost
