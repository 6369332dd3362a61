/*
 * Checks a window for keyboard use in two independent ways: by its Alt letters and by its Tab
 * order. Buttons and menu-bar titles compete for one set of letters, while each menu, submenus
 * included, gets a set of its own. The Tab check first gathers the reachable widgets from Qt's
 * focus chain, then compares the positions of neighbours in window coordinates. Nothing in the
 * window is changed; problems come back as sentences.
 */
#include "KeyboardChecks.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <map>

namespace velk::test {
namespace {

// The letter after a single '&' ("&&" is a literal ampersand); 0 for none.
QChar mnemonicOf(const QString& text)
{
    // Stopping one short keeps text[i + 1] in range, so a lone '&' at the end gives no letter. In
    // "Save && E&xit" the first pair is stepped over as a whole and the result is 'x'.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        // Lower case, so that "&Save" and "&send" count as the same letter.
        return text[i + 1].toLower();
    }
    return QChar();
}

std::string name(const QObject& object, const QString& text)
{
    return object.objectName().toStdString() + " \"" + text.toStdString() + "\"";
}

// The map is new in each call, so an item may share its letter with one in a submenu, which is
// checked by its own call.
void checkMenu(const QMenu& menu, std::vector<std::string>& problems)
{
    std::map<QChar, QString> taken;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator())
            continue;
        const QChar letter = mnemonicOf(action->text());
        if (letter.isNull())
            problems.push_back("menu item " + name(*action, action->text()) + " has no mnemonic");
        else if (const auto [it, fresh] = taken.emplace(letter, action->text()); !fresh)
            problems.push_back("menu items \"" + it->second.toStdString() + "\" and \""
                               + action->text().toStdString() + "\" share Alt+"
                               + QString(letter).toStdString());
        if (action->menu())
            checkMenu(*action->menu(), problems);
    }
}

} // namespace

std::vector<std::string> mnemonicProblems(const QWidget& window)
{
    std::vector<std::string> problems;
    std::map<QChar, std::string> taken;
    auto take = [&](QChar letter, const std::string& who) {
        // emplace() keeps the first holder of a letter, so a third widget with the same letter is
        // reported against the first, not the second.
        if (const auto [it, fresh] = taken.emplace(letter, who); !fresh)
            problems.push_back(it->second + " and " + who + " share Alt+" + QString(letter).toStdString());
    };
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        // isVisibleTo() asks whether the button would show along with the window, so the window
        // need not be on screen. Buttons in child dialogs belong to another window, and those
        // without text have nowhere to carry a mnemonic.
        if (!button->isVisibleTo(&window) || button->window() != &window || button->text().isEmpty())
            continue;
        const QChar letter = mnemonicOf(button->text());
        if (letter.isNull())
            problems.push_back("button " + name(*button, button->text()) + " has no mnemonic");
        else
            take(letter, "button " + name(*button, button->text()));
    }
    for (const QMenuBar* bar : window.findChildren<QMenuBar*>()) {
        for (const QAction* action : bar->actions()) {
            const QChar letter = mnemonicOf(action->text());
            if (letter.isNull())
                problems.push_back("menu " + name(*action, action->text()) + " has no mnemonic");
            else
                take(letter, "menu " + name(*action, action->text()));
            if (action->menu())
                checkMenu(*action->menu(), problems);
        }
    }
    return problems;
}

std::vector<QWidget*> tabChain(const QWidget& window)
{
    std::vector<QWidget*> chain;
    // The focus chain is circular, so coming back to the window ends the loop.
    for (QWidget* w = window.nextInFocusChain(); w && w != &window; w = w->nextInFocusChain()) {
        // A widget with a focus proxy is left out because focus given to it lands on the proxy.
        if (w->window() == &window && w->isVisibleTo(&window) && w->isEnabled()
            && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            chain.push_back(w);
    }
    return chain;
}

std::vector<std::string> tabOrderProblems(const QWidget& window)
{
    // The chain is a ring: from the last widget Tab goes back to the first, so one
    // step back up to the top belongs to it, wherever the ring is entered.
    std::vector<std::string> problems;
    const std::vector<QWidget*> chain = tabChain(window);
    // With a single widget the ring would compare it with itself and find it out of order, hence
    // the size check.
    for (std::size_t i = 0; chain.size() > 1 && i < chain.size(); ++i) {
        const QWidget* from = chain[i];
        const QWidget* to = chain[(i + 1) % chain.size()];
        const QRect before(from->mapTo(&window, QPoint()), from->size());
        const QRect after(to->mapTo(&window, QPoint()), to->size());
        // Two widgets share a row when their vertical spans overlap. QRect::bottom() is top +
        // height - 1, so a widget at top 10 and 20 high ends at 29: one starting at 28 is on its
        // row, one starting at 29 is below it.
        const bool sameRow = after.top() < before.bottom() && before.top() < after.bottom();
        const bool inOrder = sameRow ? after.left() > before.left() : after.top() > before.top();
        if (!inOrder)
            problems.push_back("Tab goes from " + from->objectName().toStdString() + " to "
                               + to->objectName().toStdString() + ", against the reading order");
    }
    // One step back is the ring closing. Three widgets in a column visited as 1, 3, 2 give two, 3
    // to 2 and 2 to 1, and both are reported, since the closing step is not told apart.
    if (problems.size() <= 1)
        problems.clear();
    return problems;
}

} // namespace velk::test
