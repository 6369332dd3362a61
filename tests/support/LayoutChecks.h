#pragma once

#include <string>
#include <vector>

class QWidget;

namespace velk::test {

/// What a user would see go wrong in a laid-out window: a control that reaches past
/// its window or its frame, one whose text or picture does not fit in it (a label,
/// a button, a field, a bar), or two controls that overlap. The window must be
/// shown. One sentence per problem, naming the controls by object name and class;
/// empty when none.
std::vector<std::string> layoutProblems(const QWidget& window);

} // namespace velk::test
