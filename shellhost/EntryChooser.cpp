#include "EntryChooser.h"

#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace velk::shellhost {

EntryChooser::EntryChooser(const std::vector<ChooserEntry>& entries, const QString& selection,
                           QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("EntryChooser"));
    setWindowTitle(QStringLiteral("VELK"));

    auto* caption = new QLabel(QStringLiteral("&Use VELK on %1:").arg(selection), this);
    caption->setObjectName(QStringLiteral("Selection"));
    caption->setWordWrap(true);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("Entries"));
    caption->setBuddy(m_list);
    // A list takes no name from its label.
    m_list->setAccessibleName(QStringLiteral("VELK commands"));
    for (const ChooserEntry& entry : entries) {
        auto* item = new QListWidgetItem(QString::fromStdString(entry.text), m_list);
        item->setToolTip(QString::fromStdString(entry.helpText));
        item->setStatusTip(QString::fromStdString(entry.helpText));
    }
    m_help = new QLabel(this);
    m_help->setObjectName(QStringLiteral("HelpText"));
    m_help->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_help);

    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        const QListWidgetItem* item = m_list->item(row);
        m_help->setText(item ? item->toolTip() : QString());
    });
    // A single click runs an entry, as in a menu; Enter and a double click as well.
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { choose(m_list->row(item)); });
    connect(m_list, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { choose(m_list->row(item)); });
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    m_list->setFocus();
    const int rows = m_list->count();
    // As tall as its entries, as a menu is.
    m_list->setFixedHeight(m_list->sizeHintForRow(0) * std::max(rows, 1) + 2 * m_list->frameWidth() + 4);
    setMinimumWidth(320);
}

void EntryChooser::choose(int row)
{
    if (row < 0 || m_chosen >= 0)
        return;
    m_chosen = row;
    accept();
}

bool EntryChooser::event(QEvent* event)
{
    // A menu closes when the user turns to another window; so does this one.
    if (event->type() == QEvent::WindowActivate)
        m_wasActive = true;
    if (event->type() == QEvent::WindowDeactivate && m_wasActive && isVisible() && m_chosen < 0)
        reject();
    return QDialog::event(event);
}

} // namespace velk::shellhost
