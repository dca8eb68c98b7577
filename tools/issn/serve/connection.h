// How the server holds its clients' connections. cpp-httplib bounds each
// read of a request by its read timeout, so that a client sending a byte
// every few seconds holds a worker for ever, and sends an answer's head
// and body apart. Here a connection is read and written through a stream
// of its own: a request's head must arrive whole within headSeconds of its
// first byte and hold at most maxHeadBytes, and its body within bodyGraceSeconds and a time for its
// size at minBodyRate; what is written for one answer goes out in one send(), on a socket without
// Nagle's delay. Workers are many and their queue bounded: a connection past it gets 503 at once.
#ifndef ISSN_TOOL_CONNECTION_H
#define ISSN_TOOL_CONNECTION_H

#include <httplib.h>

#include <cstddef>

class Listener : public httplib::Server
{
public:
    static const int headSeconds = 10;
    static const std::size_t maxHeadBytes = std::size_t(64) << 10;
    static const int bodyGraceSeconds = 10;
    static const std::size_t minBodyRate = std::size_t(128) << 10; // bytes a second
    static const std::size_t workers = 64;
    static const std::size_t waiting = 512; // connections queued for a worker

    Listener();

    // Debian's cpp-httplib is built to listen with a backlog of 5
    // connections waiting to be accepted: a burst of clients past it had
    // connections reset. The listening socket is listened on again with
    // the system's largest backlog, as Linux allows.
    bool widenBacklog();

    // Called by a route: the request's head is in, its body follows.
    static void bodyFollows();
    // Called by a route that answers without reading the body it was
    // sent: the connection is closed once the answer is out, not read on
    // as if the body were the next request.
    static void closeAfterAnswer();

protected:
    bool process_and_close_socket(socket_t sock) override;
};

#endif // ISSN_TOOL_CONNECTION_H
