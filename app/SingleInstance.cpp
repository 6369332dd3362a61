/*
 * Keeps one instance per user with a file lock and a local socket. The lock alone decides who is
 * first: acquire() must succeed before serve() will listen, and a start that fails to get it calls
 * raiseRunningInstance() instead. The request travels over the socket to raiseWindow(), which
 * brings the window forward and then runs the optional follow-up action.
 */
#include "SingleInstance.h"

#include "platform/paths/Paths.h"
#include "platform/ui/BringToFront.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace velk {
namespace {

constexpr char kRaiseRequest[] = "raise\n";
constexpr int kConnectTimeoutMs = 2000;

} // namespace

QString instanceFolder()
{
    // An empty variable counts as unset.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return QString::fromLocal8Bit(runtime) + '/';
    return QString::fromStdString(privateTempFolder());
}

SingleInstance::SingleInstance() = default;

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
    // Closing the descriptor releases the lock. The file itself stays behind, which is harmless
    // because its existence alone means nothing.
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString SingleInstance::instanceName()
{
    return QStringLiteral("VELK-1.0-") + QString::fromStdString(loginName());
}

QString SingleInstance::channelName()
{
    return instanceName() + QStringLiteral("-MAPPED");
}

bool SingleInstance::acquire()
{
    const QByteArray path = (instanceFolder() + instanceName()).toLocal8Bit();
    // O_CLOEXEC keeps programs started from here from inheriting the descriptor; one that outlived
    // this process would otherwise go on holding the lock.
    m_lockFd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_lockFd < 0)
        return false;
    // LOCK_NB makes a second start fail at once instead of waiting for the first to end.
    if (flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
        return false;
    }
    return true;
}

bool SingleInstance::raiseRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(instanceFolder() + channelName());
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    socket.write(kRaiseRequest);
    socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::serve(QWidget* window)
{
    if (m_lockFd < 0 || !window)
        return false;
    m_window = window;
    const QString name = instanceFolder() + channelName();
    // A killed run can leave its socket file behind, and listen() would then fail on the name.
    QLocalServer::removeServer(name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name))
        return false;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            auto answer = [this, socket] {
                if (socket->readAll().contains("raise"))
                    raiseWindow();
            };
            connect(socket, &QLocalSocket::readyRead, this, answer);
            // Bytes that arrived before the connection above was made raise no new signal, so they
            // are handled here.
            if (socket->bytesAvailable() > 0)
                answer();
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    return true;
}

void SingleInstance::raiseWindow()
{
    bringToFront(m_window);
    if (m_afterRaise)
        m_afterRaise();
}

void SingleInstance::setAfterRaise(std::function<void()> action)
{
    m_afterRaise = std::move(action);
}

} // namespace velk
