#pragma once

#include <string>
#include <vector>

class QWidget;

namespace velk::test {

/// What keeps a keyboard user from pressing the window's buttons with Alt: a
/// visible button (push, radio, check) without a mnemonic, or two of the window's
/// Alt letters alike (menu-bar titles count with the buttons). Within each menu the
/// items' letters must differ too. One sentence per problem; empty when none.
std::vector<std::string> mnemonicProblems(const QWidget& window);

/// The widgets Tab reaches in `window`, in order, starting after the window itself.
std::vector<QWidget*> tabChain(const QWidget& window);

/// Where Tab leaves the reading order: a widget reached after one that stands lower,
/// or on the same row further right. The one step from the last widget back to the
/// first is the ring closing, so a single such step is no problem; with more, every
/// step against the order is one sentence. Empty when the order is sane.
std::vector<std::string> tabOrderProblems(const QWidget& window);

} // namespace velk::test
