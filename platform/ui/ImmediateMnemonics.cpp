/*
 * Installs one event filter on the buttons found under a root, which turns an unambiguous shortcut
 * event into a direct click.
 */
#include "ImmediateMnemonics.h"

#include <QAbstractButton>
#include <QEvent>
#include <QShortcutEvent>

namespace velk {
namespace {

class ImmediateMnemonicFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Shortcut)
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        // Returning false leaves shared letters and disabled buttons to Qt's own handling.
        if (!button || static_cast<QShortcutEvent*>(event)->isAmbiguous() || !button->isEnabled())
            return false;
        // The event ends in this filter, so the button's own shortcut handling, focus move
        // included, never runs.
        button->setFocus(Qt::ShortcutFocusReason);
        button->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        button->click();
        return true;
    }
};

} // namespace

void clickButtonsAtOnceOnMnemonic(QWidget* root)
{
    // The root owns the filter and deletes it with itself.
    auto* filter = new ImmediateMnemonicFilter(root);
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
        button->installEventFilter(filter);
}

} // namespace velk
