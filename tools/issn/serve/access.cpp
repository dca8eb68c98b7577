/*
 * Decides from a request's path, Host and Origin whether it is answered or refused with a message.
 * The refusal check lets reconciliation paths through first, then tests the Host, and puts a
 * non-empty Origin through the same host test once its scheme is cut off. Addresses are parsed to
 * binary before they are compared, so spelling does not matter. The constructor fixes the
 * listening address and port, and the checks only read them.
 */
#include "serve/access.h"

#include <arpa/inet.h>
#include <cctype>
#include <netinet/in.h>

namespace {

std::string lowered(std::string text)
{
    // The cast matters: tolower is undefined for a negative char, which a byte above 0x7f can be.
    for (char &c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool isIpv4(const std::string &text, in_addr *address)
{
    return ::inet_pton(AF_INET, text.c_str(), address) == 1;
}

bool isIpv6(const std::string &text, in6_addr *address)
{
    return ::inet_pton(AF_INET6, text.c_str(), address) == 1;
}

// An address written as in a Host header: an IPv6 one in brackets.
std::string unbracketed(const std::string &host)
{
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        return host.substr(1, host.size() - 2);
    return host;
}

// Compares parsed values, so "::1" equals "0:0:0:0:0:0:0:1". An IPv4 and an IPv6 address never
// match, nor does a name.
bool sameAddress(const std::string &a, const std::string &b)
{
    in_addr v4a, v4b;
    if (isIpv4(a, &v4a) && isIpv4(b, &v4b))
        return v4a.s_addr == v4b.s_addr;
    in6_addr v6a, v6b;
    if (isIpv6(a, &v6a) && isIpv6(b, &v6b))
        return IN6_ARE_ADDR_EQUAL(&v6a, &v6b);
    return false;
}

} // namespace

bool isLoopback(const std::string &address)
{
    const std::string name = lowered(unbracketed(address));
    if (name == "localhost")
        return true;
    in_addr v4;
    if (isIpv4(name, &v4))
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6;
    return isIpv6(name, &v6) && IN6_IS_ADDR_LOOPBACK(&v6);
}

bool isReconciliation(const std::string &path)
{
    static const std::string root = "/reconcile";
    // The character after the root must be a slash or the end, so "/reconciled" does not match.
    return path.compare(0, root.size(), root) == 0
        && (path.size() == root.size() || path[root.size()] == '/');
}

Access::Access(const std::string &address, int port)
    : m_address(unbracketed(address))
    , m_port(port)
{
    in_addr v4;
    in6_addr v6;
    m_everyAddress = (isIpv4(m_address, &v4) && v4.s_addr == htonl(INADDR_ANY))
        || (isIpv6(m_address, &v6) && IN6_IS_ADDR_UNSPECIFIED(&v6));
}

bool Access::isOurHost(const std::string &host) const
{
    // HOST:PORT, an IPv6 address in brackets; no port only for port 80.
    std::string name = host;
    const std::size_t colon = host.rfind(':');
    // A colon inside brackets is no port separator: in "[::1]" a ']' follows the last colon, in
    // "[::1]:8080" none does. Without brackets the colon must be the only one, so "::1" counts as
    // having no port. An empty host stops at the first test, before host[0].
    const bool hasPort = colon != std::string::npos && host.find(']', colon) == std::string::npos
        && (host[0] == '[' || host.find(':') == colon);
    if (hasPort) {
        // Compared as text, so "08080" or an empty port is refused.
        if (host.substr(colon + 1) != std::to_string(m_port))
            return false;
        name = host.substr(0, colon);
    } else if (m_port != 80) {
        return false;
    }
    const bool bracketed = name.size() >= 2 && name.front() == '[' && name.back() == ']';
    const std::string address = unbracketed(name);
    in_addr v4;
    in6_addr v6;
    const bool literal = bracketed ? isIpv6(address, &v6)
                                   : (isIpv4(address, &v4) || lowered(address) == "localhost");
    if (!literal)
        return false; // a name, which anyone's DNS may point here
    if (isLoopback(address))
        return true;
    return m_everyAddress || sameAddress(address, m_address);
}

bool Access::isOurOrigin(const std::string &origin) const
{
    static const std::string scheme = "http://";
    // An Origin of "null", or one with a trailing slash after the port, fails here.
    return origin.compare(0, scheme.size(), scheme) == 0 && isOurHost(origin.substr(scheme.size()));
}

std::string Access::refusal(
    const std::string &path, const std::string &host, const std::string &origin) const
{
    if (isReconciliation(path))
        return std::string();
    if (!isOurHost(host))
        return "the page and the API answer only requests addressed to this server (Host "
               "127.0.0.1:"
            + std::to_string(m_port) + ", localhost:" + std::to_string(m_port)
            + " or [::1]:" + std::to_string(m_port) + "), not to '" + host + "'";
    if (!origin.empty() && !isOurOrigin(origin))
        return "the page and the API answer only this server's own page, not '" + origin + "'";
    return std::string();
}
