#pragma once

// Drives dialogs that a handler runs with exec(): each queued action runs once a
// modal dialog of its type is up, from inside that dialog's event loop. A dialog
// left open by a failing test is closed after a few seconds so the run goes on.
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace velk::test {

class ModalDriver {
public:
    ModalDriver()
    {
        m_poll.setInterval(1);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { poll(); });
        m_poll.start();
        m_guard.setSingleShot(true);
        m_guard.setInterval(5000);
        QObject::connect(&m_guard, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->QDialog::done(QDialog::Rejected);
        });
    }

    /// Runs `act` on the next modal dialog of type Dialog that shows.
    template <typename Dialog>
    void when(std::function<void(Dialog&)> act)
    {
        m_steps.push_back([act](QWidget* w) {
            auto* dialog = qobject_cast<Dialog*>(w);
            if (!dialog)
                return false;
            act(*dialog);
            return true;
        });
        m_guard.start();
    }

    /// Whether every queued action has run.
    bool done() const { return m_steps.empty(); }

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (m_steps.empty() || !modal || !modal->isVisible() || modal == m_last)
            return;
        if (m_steps.front()(modal)) {
            // A dialog the action left open is not handed to the next action;
            // one it closed may show again and is then the next action's.
            m_last = modal->isVisible() ? modal : nullptr;
            m_steps.erase(m_steps.begin());
            m_guard.start();
        }
    }

    QTimer m_poll;
    QTimer m_guard;
    QWidget* m_last = nullptr;
    std::vector<std::function<bool(QWidget*)>> m_steps;
};

} // namespace velk::test
