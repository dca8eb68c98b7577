// Who may use which of the server's routes. The reconciliation service
// (/reconcile and its read-only routes) answers any page, as OpenRefine's
// and the testbench's pages ask it from another origin. The page and the
// API (/, /api/...), which take a cataloguer's files and start runs, answer
// only requests addressed to the server itself: a Host of its address (an
// address, or localhost, never another name, which a page could make
// resolve to 127.0.0.1), and an Origin, when one is sent, of the same.
#ifndef ISSN_TOOL_ACCESS_H
#define ISSN_TOOL_ACCESS_H

#include <string>

// An address that only this machine reaches: 127.0.0.0/8, ::1, localhost.
bool isLoopback(const std::string &address);
// A path of the reconciliation service: /reconcile, /reconcile/...
bool isReconciliation(const std::string &path);

class Access
{
public:
    // address: the one --listen names; port: the one listened on.
    Access(const std::string &address, int port);

    // A Host header naming this server: localhost or a loopback address,
    // or the address listened on (any address where that is every one),
    // with the port listened on.
    bool isOurHost(const std::string &host) const;
    // An Origin of this server's own page (http://HOST, HOST as above).
    bool isOurOrigin(const std::string &origin) const;
    // Why a request of these headers to path is refused, or empty.
    std::string refusal(
        const std::string &path, const std::string &host, const std::string &origin) const;

private:
    std::string m_address;
    bool m_everyAddress; // 0.0.0.0 or ::
    int m_port;
};

#endif // ISSN_TOOL_ACCESS_H
