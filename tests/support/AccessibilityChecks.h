#pragma once

#include <string>
#include <vector>

class QWidget;

namespace velk::test {

/// What a screen reader could not tell the user about `window`, found by walking
/// its accessibility tree through QAccessible as an assistive tool would: a visible
/// control the user acts on (button, field, list, progress bar, ...) without a
/// name, or a picture with neither name nor description. One sentence per
/// problem, naming the widget's class and object name; empty when none.
std::vector<std::string> accessibilityProblems(QWidget& window);

/// The names of the objects that label `widget` for accessibility tools (label
/// buddies, the title of the group it sits in).
std::vector<std::string> accessibleLabelsOf(QWidget& widget);

} // namespace velk::test
