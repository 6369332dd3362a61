#pragma once

class QBoxLayout;
class QPushButton;
class QString;
class QWidget;

namespace velk {

/// The button pair at the foot of a dialog.
struct OkCancelButtons {
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};

/// Appends a right-aligned row to `layout` with the confirming button (object name
/// "OKBtn", caption `okCaption`, the dialog's default button: Enter presses it
/// unless another button has the focus) and "&Cancel" ("CancelBtn", Alt+C). Both belong to
/// `dialog`; connecting them, and Escape (QDialog::reject), is the dialog's business.
OkCancelButtons addOkCancelButtons(QBoxLayout* layout, QWidget* dialog, const QString& okCaption);

} // namespace velk
