#include "BackgroundWork.h"

#include "QueuedProgressTarget.h"
#include "platform/progress/ProgressTarget.h"
#include "platform/signals/StopSignals.h"
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

namespace velk {
namespace {

// The messages of a thread of work, shown by the window thread's service while
// the work waits for the answer.
class WindowThreadMessages final : public MessageBoxService {
public:
    explicit WindowThreadMessages(QObject& context) : m_context(context) {}

    int show(QWidget* owner, const std::string& text, const std::string& caption, unsigned style) override
    {
        // A program that is stopping asks nothing more: its window thread may no
        // longer be there to answer.
        if (stopRequested())
            return (style & MB_YESNO) ? IDNO : IDOK;
        int answer = IDCANCEL;
        QMetaObject::invokeMethod(
            &m_context, [&] { answer = messageBoxService().show(owner, text, caption, style); },
            Qt::BlockingQueuedConnection);
        return answer;
    }

private:
    QObject& m_context;
};

} // namespace

BackgroundWork::BackgroundWork(QObject* parent) : QObject(parent) {}

BackgroundWork::~BackgroundWork()
{
    waitForEnd();
}

bool BackgroundWork::start(std::function<void()> work, std::function<void()> finished)
{
    if (m_thread)
        return false;
    // Taken here, on the window thread: the display the windows installed.
    ProgressTarget* display = &progressTarget();
    m_finished = std::move(finished);
    m_thread = QThread::create([this, display, work = std::move(work)] {
        WindowThreadMessages messages(*this);
        QueuedProgressTarget queued(*display, *this);
        setThreadMessageBoxService(&messages);
        setThreadProgressTarget(&queued);
        work();
        setThreadProgressTarget(nullptr);
        setThreadMessageBoxService(nullptr);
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
