#include "serve/connection.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

typedef std::chrono::steady_clock Clock;

// Milliseconds from now to a time, 0 once it is past.
int millisecondsTo(Clock::time_point when)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now());
    return left.count() <= 0 ? 0 : int(std::min<long long>(left.count(), 1 << 30));
}

bool waitFor(int sock, short events, int milliseconds)
{
    pollfd wanted = { sock, events, 0 };
    int ready;
    do
        ready = ::poll(&wanted, 1, milliseconds);
    while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// One connection, as cpp-httplib reads and writes a request through it.
class ConnectionStream : public httplib::Stream
{
public:
    ConnectionStream(int sock, Clock::duration readTimeout, Clock::duration writeTimeout)
        : m_sock(sock)
        , m_readTimeout(readTimeout)
        , m_writeTimeout(writeTimeout)
    {
    }

    // A new request: its head is due headSeconds from now.
    void startRequest()
    {
        m_headDue = Clock::now() + std::chrono::seconds(Listener::headSeconds);
        m_bodyStart = Clock::time_point();
        m_bodyRead = 0;
        m_headRead = 0;
        m_close = false;
    }
    void bodyFollows()
    {
        m_bodyStart = Clock::now();
        m_bodyRead = 0;
    }
    void closeAfterAnswer() { m_close = true; }
    // After an answer that must end the connection, or a read that failed
    // (the client gone, silent, or overdue).
    bool closes() const { return m_close; }

    // Waits for a request's first byte, at most idle; false past it.
    bool waitForRequest(Clock::duration idle, const std::atomic<socket_t> &listening)
    {
        const Clock::time_point until = Clock::now() + idle;
        while (listening != INVALID_SOCKET) {
            if (m_begin < m_end)
                return true;
            const int left = millisecondsTo(until);
            if (left == 0)
                return false;
            if (waitFor(m_sock, POLLIN, std::min(left, 100))) {
                char byte;
                // Not read from the buffer: a client that closed is gone.
                return ::recv(m_sock, &byte, 1, MSG_PEEK) > 0;
            }
        }
        return false;
    }

    bool is_readable() const override { return m_begin < m_end || waitReadable(); }

    bool is_writable() const override
    {
        return waitFor(m_sock, POLLOUT, int(toMilliseconds(m_writeTimeout)));
    }

    ssize_t read(char *ptr, std::size_t size) override
    {
        if (m_begin == m_end) {
            if (!flush() || !waitReadable()) {
                m_close = true;
                return -1;
            }
            const ssize_t got = size >= sizeof m_buffer ? recvSome(ptr, size)
                                                        : recvSome(m_buffer, sizeof m_buffer);
            if (got <= 0)
                m_close = true;
            if (got <= 0 || size >= sizeof m_buffer)
                return counted(got);
            m_begin = 0;
            m_end = std::size_t(got);
        }
        const std::size_t given = std::min(size, m_end - m_begin);
        std::copy(m_buffer + m_begin, m_buffer + m_begin + given, ptr);
        m_begin += given;
        return counted(ssize_t(given));
    }

    // Kept until the answer is whole (or large), then sent together.
    ssize_t write(const char *ptr, std::size_t size) override
    {
        m_written.append(ptr, size);
        if (m_written.size() >= (std::size_t(1) << 16) && !flush())
            return -1;
        return ssize_t(size);
    }

    bool flush()
    {
        std::size_t sent = 0;
        const Clock::time_point until = Clock::now() + m_writeTimeout;
        while (sent < m_written.size()) {
            const ssize_t done
                = ::send(m_sock, m_written.data() + sent, m_written.size() - sent, MSG_NOSIGNAL);
            if (done > 0) {
                sent += std::size_t(done);
                continue;
            }
            if (done < 0 && errno == EINTR)
                continue;
            if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)
                && waitFor(m_sock, POLLOUT, millisecondsTo(until)))
                continue;
            m_written.clear();
            return false;
        }
        m_written.clear();
        return true;
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override
    {
        address(::getpeername, &ip, &port);
    }
    void get_local_ip_and_port(std::string &ip, int &port) const override
    {
        address(::getsockname, &ip, &port);
    }
    socket_t socket() const override { return m_sock; }

private:
    static long long toMilliseconds(Clock::duration duration)
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
    }

    // The time the request may still take to arrive: its head's, or its
    // body's by what came of it; and no read waits longer than the read
    // timeout.
    Clock::time_point due() const
    {
        if (m_bodyStart == Clock::time_point())
            return m_headDue;
        return m_bodyStart + std::chrono::seconds(Listener::bodyGraceSeconds)
            + std::chrono::milliseconds(
                (unsigned long long)(m_bodyRead)*1000 / Listener::minBodyRate);
    }

    bool waitReadable() const
    {
        const Clock::time_point until = std::min(due(), Clock::now() + m_readTimeout);
        return waitFor(m_sock, POLLIN, millisecondsTo(until));
    }

    ssize_t recvSome(char *into, std::size_t size)
    {
        ssize_t got;
        do
            got = ::recv(m_sock, into, size, 0);
        while (got < 0 && errno == EINTR);
        return got;
    }

    // What the library was given, counted: a head past its bound is not
    // read on (the library holds every header line it reads).
    ssize_t counted(ssize_t got)
    {
        if (got <= 0)
            return got;
        if (m_bodyStart != Clock::time_point()) {
            m_bodyRead += std::size_t(got);
        } else if ((m_headRead += std::size_t(got)) > Listener::maxHeadBytes) {
            m_close = true;
            return -1;
        }
        return got;
    }

    void address(int (*ask)(int, sockaddr *, socklen_t *), std::string *ip, int *port) const
    {
        sockaddr_storage where;
        socklen_t length = sizeof where;
        if (ask(m_sock, reinterpret_cast<sockaddr *>(&where), &length) != 0)
            return;
        char host[NI_MAXHOST];
        char service[NI_MAXSERV];
        if (::getnameinfo(reinterpret_cast<sockaddr *>(&where), length, host, sizeof host, service,
                sizeof service, NI_NUMERICHOST | NI_NUMERICSERV)
            == 0) {
            *ip = host;
            *port = std::atoi(service);
        }
    }

    int m_sock;
    Clock::duration m_readTimeout;
    Clock::duration m_writeTimeout;
    Clock::time_point m_headDue;
    Clock::time_point m_bodyStart;
    std::size_t m_bodyRead = 0;
    std::size_t m_headRead = 0;
    bool m_close = false;
    char m_buffer[4096];
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    std::string m_written;
};

// The stream of the request this thread answers, for its routes.
thread_local ConnectionStream *current = 0;
// Set on the thread that turns connections away.
thread_local bool refusing = false;

// Workers for connections, and a bounded queue of those waiting for one;
// past it a connection is handed to one thread that answers 503 and
// closes it, holding nothing.
class Workers : public httplib::TaskQueue
{
public:
    Workers(std::size_t count, std::size_t most)
        : m_most(most)
    {
        for (std::size_t i = 0; i < count; ++i)
            m_threads.emplace_back([this]() { work(m_waiting, m_ready, false); });
        m_threads.emplace_back([this]() { work(m_refused, m_refusable, true); });
    }

    void enqueue(std::function<void()> task) override
    {
        bool waits;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            waits = m_waiting.size() < m_most;
            (waits ? m_waiting : m_refused).push_back(std::move(task));
        }
        (waits ? m_ready : m_refusable).notify_one();
    }

    void shutdown() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_ready.notify_all();
        m_refusable.notify_all();
        for (std::thread &thread : m_threads)
            thread.join();
    }

private:
    void work(std::deque<std::function<void()>> &queue, std::condition_variable &ready, bool refuse)
    {
        refusing = refuse;
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                ready.wait(lock, [&]() { return !queue.empty() || m_stopping; });
                if (queue.empty())
                    return;
                task = std::move(queue.front());
                queue.pop_front();
            }
            task();
        }
    }

    std::size_t m_most;
    std::mutex m_mutex;
    std::condition_variable m_ready; // a connection waits for a worker
    std::condition_variable m_refusable; // one waits to be turned away
    std::deque<std::function<void()>> m_waiting;
    std::deque<std::function<void()>> m_refused;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

// Closes a connection once the client has had the answer: the sending
// side first, then what the client still sends is read, for a bounded
// time, so that the system does not reset the connection (and lose the
// answer) for bytes left unread.
void closeGently(int sock)
{
    ::shutdown(sock, SHUT_WR);
    const Clock::time_point until = Clock::now() + std::chrono::seconds(2);
    char discard[16384];
    std::size_t drained = 0;
    while (drained < (std::size_t(64) << 20) && waitFor(sock, POLLIN, millisecondsTo(until))) {
        const ssize_t got = ::recv(sock, discard, sizeof discard, 0);
        if (got <= 0)
            break;
        drained += std::size_t(got);
    }
    ::close(sock);
}

} // namespace

const int Listener::headSeconds;
const int Listener::bodyGraceSeconds;

Listener::Listener()
{
    new_task_queue = []() { return new Workers(workers, waiting); };
}

bool Listener::widenBacklog()
{
    return ::listen(svr_sock_, SOMAXCONN) == 0;
}

void Listener::bodyFollows()
{
    if (current)
        current->bodyFollows();
}

void Listener::closeAfterAnswer()
{
    if (current)
        current->closeAfterAnswer();
}

bool Listener::process_and_close_socket(socket_t sock)
{
    if (refusing) {
        const std::string body
            = "{\"error\":\"busy: too many connections at once\",\"status\":503}";
        const std::string busy = "HTTP/1.1 503 Service Unavailable\r\n"
                                 "Content-Type: application/json; charset=utf-8\r\n"
                                 "Content-Length: "
            + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        ::send(sock, busy.data(), busy.size(), MSG_NOSIGNAL);
        // What the client sent already is read, without waiting for more,
        // so that closing does not reset the connection before the answer.
        ::shutdown(sock, SHUT_WR);
        char discard[16384];
        while (::recv(sock, discard, sizeof discard, MSG_DONTWAIT) > 0) { }
        ::close(sock);
        return false;
    }
    const int on = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ConnectionStream stream(sock,
        std::chrono::seconds(read_timeout_sec_) + std::chrono::microseconds(read_timeout_usec_),
        std::chrono::seconds(write_timeout_sec_) + std::chrono::microseconds(write_timeout_usec_));
    current = &stream;
    bool answered = false;
    for (std::size_t left = keep_alive_max_count_; left > 0; --left) {
        if (!stream.waitForRequest(std::chrono::seconds(keep_alive_timeout_sec_), svr_sock_))
            break;
        stream.startRequest();
        bool closed = false;
        answered = process_request(stream, left == 1, closed, nullptr);
        if (!stream.flush() || !answered || closed || stream.closes())
            break;
    }
    current = 0;
    closeGently(sock);
    return answered;
}
