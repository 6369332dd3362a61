/*
 * Walks a window's accessibility tree depth first and collects a sentence for each visible control
 * or picture that a screen reader could not name. Nodes come from QAccessible, so parts that are
 * not widgets are checked too. The walk appends to one list handed down the recursion, in tree
 * order. A second query reads the label relations of a single widget and changes nothing.
 */
#include "AccessibilityChecks.h"

#include <QAccessible>
#include <QWidget>

#include <set>

namespace velk::test {
namespace {

// Roles of the things a user reads a value from or acts on.
const std::set<QAccessible::Role> kInteractiveRoles = {
    QAccessible::PushButton,  QAccessible::CheckBox,       QAccessible::RadioButton,
    QAccessible::EditableText, QAccessible::ComboBox,      QAccessible::List,
    QAccessible::Tree,        QAccessible::Table,          QAccessible::ProgressBar,
    QAccessible::Slider,      QAccessible::SpinBox,        QAccessible::Dial,
    QAccessible::MenuItem,    QAccessible::PageTab,        QAccessible::Link,
    QAccessible::ButtonMenu,  QAccessible::ButtonDropDown, QAccessible::HotkeyField,
};

// Some nodes, such as the items of a view, have no QObject behind them; those are called "item".
std::string describe(QAccessibleInterface* iface)
{
    const QObject* object = iface->object();
    std::string who = object ? object->metaObject()->className() : "item";
    if (object && !object->objectName().isEmpty())
        who += " " + object->objectName().toStdString();
    return who;
}

void walk(QAccessibleInterface* iface, std::vector<std::string>& problems, int depth)
{
    // This also covers a window without an interface, which then yields no problems. The depth
    // limit ends the recursion in a tree that leads back into itself.
    if (!iface || !iface->isValid() || depth > 64)
        return;
    // Returning here skips the children as well, so nothing inside a hidden container is reported.
    if (iface->state().invisible)
        return;
    const QAccessible::Role role = iface->role();
    // Trimmed, so a name made of blanks counts as no name.
    const QString name = iface->text(QAccessible::Name).trimmed();
    if (kInteractiveRoles.count(role) && name.isEmpty())
        problems.push_back(describe(iface) + " has no accessible name");
    if (role == QAccessible::Graphic && name.isEmpty()
        && iface->text(QAccessible::Description).trimmed().isEmpty())
        problems.push_back(describe(iface) + " is a picture without name or description");
    // The cells of a list are its content, named by their text; the list itself
    // is what needs a name.
    if (role == QAccessible::Tree || role == QAccessible::Table || role == QAccessible::List)
        return;
    for (int i = 0; i < iface->childCount(); ++i)
        walk(iface->child(i), problems, depth + 1);
}

} // namespace

std::vector<std::string> accessibilityProblems(QWidget& window)
{
    std::vector<std::string> problems;
    walk(QAccessible::queryAccessibleInterface(&window), problems, 0);
    return problems;
}

std::vector<std::string> accessibleLabelsOf(QWidget& widget)
{
    std::vector<std::string> labels;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&widget);
    if (!iface)
        return labels;
    // Each relation pairs the related object with the kind of relation; the object here is the
    // label, so its own name is the text wanted.
    for (const auto& [label, relation] : iface->relations(QAccessible::Label))
        labels.push_back(label->text(QAccessible::Name).toStdString());
    return labels;
}

} // namespace velk::test
