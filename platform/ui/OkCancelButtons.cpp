/*
 * Builds the button row of a dialog and returns both buttons unconnected.
 */
#include "platform/ui/OkCancelButtons.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QPushButton>

namespace velk {

OkCancelButtons addOkCancelButtons(QBoxLayout* layout, QWidget* dialog, const QString& okCaption)
{
    OkCancelButtons buttons;
    // OK is created before Cancel, which also puts it first in the Tab order.
    buttons.ok = new QPushButton(okCaption, dialog);
    buttons.ok->setObjectName(QStringLiteral("OKBtn"));
    buttons.ok->setDefault(true);
    buttons.cancel = new QPushButton(QStringLiteral("&Cancel"), dialog);
    buttons.cancel->setObjectName(QStringLiteral("CancelBtn"));

    auto* row = new QHBoxLayout;
    // The stretch takes the spare width and so pushes the buttons right.
    row->addStretch(1);
    row->addWidget(buttons.ok);
    row->addWidget(buttons.cancel);
    layout->addLayout(row);
    return buttons;
}

} // namespace velk
