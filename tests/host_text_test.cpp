#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <string>
#include <vector>

#include "net/host_text.h"

namespace {

// The address as text, with the family: what a connection would be made to.
std::string Numeric(const SocketAddress& address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.Family() == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&address.storage)->sin_addr, text,
                  sizeof text);
    } else {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&address.storage)->sin6_addr,
                  text, sizeof text);
    }
    return text;
}

std::string Describe(const HostText& host) {
    static const char* const kinds[] = {"address", "name", "blank", "refused"};
    std::string described = kinds[host.kind];
    described.append(" ").append(host.sHost);
    for (const SocketAddress& address : host.addresses)
        described.append(" ").append(Numeric(address));
    return described;
}

struct HostCase {
    std::string text;
    std::string batch;   // how batch mode reads it
    std::string window;  // how the window reads it
};

TEST(HostText, OneReadingForBothModes) {
    const std::vector<HostCase> cases = {
        // dotted quads, always decimal
        {"10.0.0.1", "address 10.0.0.1 10.0.0.1", "address 10.0.0.1 10.0.0.1"},
        {"0.0.0.0", "address 0.0.0.0 0.0.0.0", "address 0.0.0.0 0.0.0.0"},
        {"255.255.255.255", "address 255.255.255.255 255.255.255.255",
         "address 255.255.255.255 255.255.255.255"},
        {"010.001.000.099", "address 10.1.0.99 10.1.0.99", "address 10.1.0.99 10.1.0.99"},
        {"127.000.000.001", "address 127.0.0.1 127.0.0.1", "address 127.0.0.1 127.0.0.1"},
        // numbers that are not a dotted quad: the resolver would read them as some address
        {"256.1.1.1", "refused ", "refused "},
        {"1.2.3", "refused ", "refused "},
        {"1.2.3.4.5", "refused ", "refused "},
        {"127.1", "refused ", "refused "},
        {"6390", "refused ", "refused "},
        {"0x7f.1", "refused ", "refused "},
        {"1..2.3", "refused ", "refused "},
        {"1.2.3.", "refused ", "refused "},
        {"0001.2.3.4", "refused ", "refused "},
        // IPv6, with or without brackets, by the numeric-only parser
        {"::1", "refused ", "address [::1] ::1"},
        {"[::1]", "refused ", "address [::1] ::1"},
        // names
        {"service.test", "refused ", "name service.test"},
        {"cafe.be", "refused ", "name cafe.be"},
        {"0x.example", "refused ", "name 0x.example"},
        {"h\xC3\xB4te", "refused ", "name h\xC3\xB4te"},
        {"\xEF\xBC\x91.2.3.4", "refused ", "name \xEF\xBC\x91.2.3.4"},
        // loopback names need no lookup
        {"localhost", "refused ", "name localhost ::1 127.0.0.1"},
        {"LocalHost.", "refused ", "name LocalHost. ::1 127.0.0.1"},
        {"db.localhost", "refused ", "name db.localhost ::1 127.0.0.1"},
        {"notlocalhost", "refused ", "name notlocalhost"},
        // control characters: the resolver would stop at a NUL and read "127.1"
        {std::string("127.1\0x", 7), "refused ", "refused "},
        {"a\tb", "refused ", "refused "},
        {"a\x7F", "refused ", "refused "},
        {"", "blank ", "blank "},
    };
    for (const HostCase& test : cases) {
        EXPECT_EQ(Describe(ReadHostText(test.text, HostTextMode::kBatch)), test.batch) << test.text;
        EXPECT_EQ(Describe(ReadHostText(test.text, HostTextMode::kWindow)), test.window)
            << test.text;
    }
}

}  // namespace
