/*
 * Forwards progress calls to another thread. Each override packs its arguments into a lambda and
 * hands it to post(), which queues it for the thread of the context object. The caller goes on at
 * once, and the real display is touched when that thread's event loop reaches the call.
 */
#include "QueuedProgressTarget.h"

#include <QMetaObject>
#include <QObject>

namespace velk {

QueuedProgressTarget::QueuedProgressTarget(ProgressTarget& target, QObject& context)
    : m_target(target), m_context(context)
{
}

template <typename Call> void QueuedProgressTarget::post(Call call)
{
    // Capturing the target's pointer instead of `this` means a queued call does not use this
    // object when it runs.
    ProgressTarget* target = &m_target;
    // The connection is queued even when the caller is already on the context's thread, so no call
    // runs inline.
    QMetaObject::invokeMethod(&m_context, [target, call] { call(*target); }, Qt::QueuedConnection);
}

void QueuedProgressTarget::startFile(const std::string& path, bool keepOkButton)
{
    // The path is captured by value, because the caller's string may be gone when the call runs.
    post([path, keepOkButton](ProgressTarget& t) { t.startFile(path, keepOkButton); });
}

void QueuedProgressTarget::beginProcessing(bool cancellable)
{
    post([cancellable](ProgressTarget& t) { t.beginProcessing(cancellable); });
}

void QueuedProgressTarget::showPercent(unsigned percent)
{
    post([percent](ProgressTarget& t) { t.showPercent(percent); });
}

void QueuedProgressTarget::stopTimer()
{
    post([](ProgressTarget& t) { t.stopTimer(); });
}

void QueuedProgressTarget::showFinished()
{
    post([](ProgressTarget& t) { t.showFinished(); });
}

void QueuedProgressTarget::showCompleted(bool okEnabled)
{
    post([okEnabled](ProgressTarget& t) { t.showCompleted(okEnabled); });
}

void QueuedProgressTarget::hideDisplay()
{
    post([](ProgressTarget& t) { t.hideDisplay(); });
}

void QueuedProgressTarget::showBytes(std::uint64_t done, std::uint64_t total)
{
    post([done, total](ProgressTarget& t) { t.showBytes(done, total); });
}

void QueuedProgressTarget::showPass(unsigned pass, unsigned passes)
{
    post([pass, passes](ProgressTarget& t) { t.showPass(pass, passes); });
}

void QueuedProgressTarget::showFileCount(std::size_t number, std::size_t count)
{
    post([number, count](ProgressTarget& t) { t.showFileCount(number, count); });
}

} // namespace velk
