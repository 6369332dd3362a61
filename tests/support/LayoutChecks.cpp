/*
 * Looks for controls in a window that are cut off, squeezed or on top of each other. A single pass
 * over the child widgets picks the visible controls, checks each against the window, its parent
 * and the size its contents need, and records its rectangle. The recorded rectangles are then
 * compared pair by pair. They are all in window coordinates, so controls from different containers
 * can be compared.
 */
#include "LayoutChecks.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QWidget>

namespace velk::test {
namespace {

// Containers such as group boxes are not in this list, so a control lying on its own frame does
// not count as an overlap.
bool isControl(const QWidget* w)
{
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w)
           || qobject_cast<const QLineEdit*>(w) || qobject_cast<const QProgressBar*>(w)
           || qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QComboBox*>(w)
           || qobject_cast<const QAbstractSpinBox*>(w);
}

// A control's own parts (a list's header and scroll bars, a field's buttons) are
// the control's business.
bool insideAControl(const QWidget* w, const QWidget& window)
{
    for (const QWidget* p = w->parentWidget(); p && p != &window; p = p->parentWidget())
        if (isControl(p))
            return true;
    return false;
}

std::string nameOf(const QWidget* w)
{
    const QString name = w->objectName().isEmpty() ? QStringLiteral("(unnamed)") : w->objectName();
    return name.toStdString() + " (" + w->metaObject()->className() + ")";
}

std::string sizeText(const QSize& s)
{
    return std::to_string(s.width()) + "x" + std::to_string(s.height());
}

// The size the control's contents need, where a shortfall means something is cut.
QSize neededSize(const QWidget* w)
{
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        // The default QSize is -1 by -1, which no widget falls short of, so returning it means
        // there is nothing to check.
        if (label->text().isEmpty() && label->pixmap().isNull())
            return {};
        // The picture is scaled to the label, so no size cuts it.
        if (label->hasScaledContents())
            return {};
        QSize need = label->sizeHint();
        // Wrapped text adapts to the width it gets, so what can fall short is the height at that
        // width.
        if (label->wordWrap())
            need = QSize(0, label->heightForWidth(label->width()));
        // A label that cuts its own text to the width it has only needs the height.
        if (label->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored)
            need.setWidth(0);
        return need;
    }
    if (qobject_cast<const QAbstractButton*>(w))
        return w->sizeHint();
    // Item views scroll, so a small one hides rows without losing them.
    if (qobject_cast<const QAbstractItemView*>(w))
        return {};
    return w->minimumSizeHint();
}

} // namespace

std::vector<std::string> layoutProblems(const QWidget& window)
{
    std::vector<std::string> problems;
    std::vector<std::pair<const QWidget*, QRect>> controls;
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        // isVisible() is true only when the window itself is shown, so a window never shown yields
        // no problems at all.
        if (!w->isVisible() || !isControl(w) || insideAControl(w, window) || w->isWindow())
            continue;
        const QRect rect(w->mapTo(&window, QPoint(0, 0)), w->size());
        if (!window.rect().contains(rect))
            problems.push_back(nameOf(w) + " reaches past the window");
        // A direct parent other than the window may be smaller than the window and clip the
        // control although it passed the check above.
        if (const QWidget* frame = w->parentWidget(); frame && frame != &window) {
            const QRect frameRect(frame->mapTo(&window, QPoint(0, 0)), frame->size());
            if (!frameRect.contains(rect))
                problems.push_back(nameOf(w) + " reaches past " + nameOf(frame));
        }
        const QSize need = neededSize(w);
        if (need.width() > w->width() || need.height() > w->height())
            problems.push_back(nameOf(w) + " is " + sizeText(w->size()) + " but needs "
                               + sizeText(need));
        controls.emplace_back(w, rect);
    }
    // Starting at i + 1 reports each pair once and never pairs a control with itself. Touching
    // edges are no overlap: a control at x 0 that is 50 wide ends at 49, so its neighbour may
    // start at 50.
    for (std::size_t i = 0; i < controls.size(); ++i)
        for (std::size_t j = i + 1; j < controls.size(); ++j)
            if (controls[i].second.intersects(controls[j].second))
                problems.push_back(nameOf(controls[i].first) + " overlaps "
                                   + nameOf(controls[j].first));
    return problems;
}

} // namespace velk::test
