#include "BackgroundWork.h"

#include "QueuedProgressTarget.h"
#include "platform/signals/StopSignals.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

namespace velk {
namespace {

// The messages of a thread of work, shown by the window thread's service while
// the work waits for the answer.
class WindowThreadMessages final : public MessageBoxService {
public:
    WindowThreadMessages(MessageBoxService& messages, QObject& context)
        : m_messages(messages), m_context(context)
    {
    }

    int show(QWidget* owner, const std::string& text, const std::string& caption, unsigned style) override
    {
        // A program that is stopping asks nothing more: its window thread may no
        // longer be there to answer.
        if (stopRequested())
            return (style & MB_YESNO) ? IDNO : IDOK;
        int answer = IDCANCEL;
        QMetaObject::invokeMethod(
            &m_context, [&] { answer = m_messages.show(owner, text, caption, style); },
            Qt::BlockingQueuedConnection);
        return answer;
    }

private:
    MessageBoxService& m_messages;
    QObject& m_context;
};

} // namespace

BackgroundWork::BackgroundWork(QObject* parent) : QObject(parent) {}

BackgroundWork::~BackgroundWork()
{
    waitForEnd();
}

bool BackgroundWork::start(const Services& services, Work work, std::function<void()> finished)
{
    if (m_thread)
        return false;
    m_finished = std::move(finished);
    m_thread = QThread::create([this, services, work = std::move(work)] {
        WindowThreadMessages messages(*services.messages, *this);
        QueuedProgressTarget queued(*services.display, *this);
        Services carried = services;
        carried.messages = &messages;
        carried.display = &queued;
        // Widgets belong to the window thread: the work sets no cursor and opens
        // no dialog or viewer window of its own.
        carried.cursor = &unchangingCursor();
        carried.dialogs = &cancellingFileDialogs();
        carried.help = nullptr;
        work(carried);
    });
    const unsigned generation = ++m_generation;
    connect(
        m_thread, &QThread::finished, this,
        [this, generation] {
            if (generation == m_generation)
                collectThread();
        },
        Qt::QueuedConnection);
    m_thread->start();
    return true;
}

void BackgroundWork::collectThread()
{
    if (!m_thread)
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    // Taken first: the end may start the next piece of work.
    const std::function<void()> finished = std::move(m_finished);
    m_finished = {};
    if (finished)
        finished();
}

void BackgroundWork::waitForEnd()
{
    if (!m_thread)
        return;
    QEventLoop loop;
    QThread* thread = m_thread;
    connect(thread, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    if (!thread->isFinished())
        loop.exec();
    collectThread();
}

} // namespace velk
