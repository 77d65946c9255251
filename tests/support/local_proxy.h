#pragma once

// A SOCKS5 or HTTP CONNECT proxy on 127.0.0.1 that a test starts: it answers as its script says
// and, when it opens the way, relays both ways between the client and 127.0.0.1, which is the
// only place it ever connects to ("localhost", ::1 and 127.0.0.1 all lead there).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "tests/support/local_server.h"

struct ProxyScript {
    enum Kind { kSocks5, kHttp };
    Kind kind = kSocks5;
    // SOCKS5's method choice and reply code, HTTP's status line: what the proxy answers.
    unsigned char iMethod = 0;  // 0xFF: none of the client's
    unsigned char iReply = 0;
    std::string sStatusLine = "HTTP/1.1 200 Connection established";
    // Written with the answer in one write, as a service that speaks first may have it arrive.
    std::string sWithTheAnswer = {};
    bool bCloseAtOnce = false;   // closes without a word
    bool bNeverAnswers = false;  // reads what comes, and says nothing until the client goes
};

class LocalProxy {
  public:
    explicit LocalProxy(ProxyScript script)
        : script_(std::move(script)), server_([this](int client) { Serve(client); }) {}

    int Port() const { return server_.Port(); }
    void Stop() { server_.Stop(); }
    // What the client asked to be connected to, as it asked: "localhost:7", "[::1]:7", ….
    std::string Asked() {
        const std::lock_guard lock(mutex_);
        return sAsked_;
    }

  private:
    static bool ReadExactly(int fd, char* bytes, std::size_t iCount) {
        for (std::size_t iRead = 0; iRead < iCount;) {
            const ssize_t got = read(fd, bytes + iRead, iCount - iRead);
            if (got <= 0) return false;
            iRead += static_cast<std::size_t>(got);
        }
        return true;
    }

    // SOCKS5's request: the address or name and the port asked for.
    static std::string SocksTarget(int client) {
        char head[4];
        if (!ReadExactly(client, head, 4)) return {};
        std::string sHost;
        if (head[3] == 1 || head[3] == 4) {
            char address[16];
            const std::size_t iLength = head[3] == 1 ? 4 : 16;
            if (!ReadExactly(client, address, iLength)) return {};
            char sText[INET6_ADDRSTRLEN] = {};
            inet_ntop(head[3] == 1 ? AF_INET : AF_INET6, address, sText, sizeof sText);
            sHost = head[3] == 1 ? sText : "[" + std::string(sText) + "]";
        } else {
            char iLength = 0;
            if (!ReadExactly(client, &iLength, 1)) return {};
            sHost.resize(static_cast<unsigned char>(iLength));
            if (!ReadExactly(client, sHost.data(), sHost.size())) return {};
        }
        unsigned char port[2];
        if (!ReadExactly(client, reinterpret_cast<char*>(port), 2)) return {};
        return sHost + ":" + std::to_string(port[0] * 256 + port[1]);
    }

    // The port asked for, and what was asked, once the proxy has said what its script says; 0
    // when it does not open the way.
    int Answer(int client) {
        std::string sTarget;
        if (script_.kind == ProxyScript::kSocks5) {
            char greeting[3];
            if (!ReadExactly(client, greeting, 3)) return 0;
            ::WriteAll(client, std::string{5, static_cast<char>(script_.iMethod)});
            if (script_.iMethod != 0) return 0;
            sTarget = SocksTarget(client);
            ::WriteAll(client,
                       std::string{5, static_cast<char>(script_.iReply), 0, 1, 127, 0, 0, 1, 0, 0} +
                           script_.sWithTheAnswer);
        } else {
            std::string sHead;
            char byte = 0;
            while (!sHead.ends_with("\r\n\r\n") && ReadExactly(client, &byte, 1))
                sHead += byte;
            sTarget = sHead.substr(8, sHead.find(' ', 8) - 8);  // after "CONNECT "
            ::WriteAll(client, script_.sStatusLine + "\r\n\r\n" + script_.sWithTheAnswer);
        }
        {
            const std::lock_guard lock(mutex_);
            sAsked_ = sTarget;
        }
        const bool bOpened = script_.kind == ProxyScript::kSocks5
                                 ? script_.iReply == 0
                                 : script_.sStatusLine.find(" 200 ") != std::string::npos;
        return bOpened ? std::stoi(sTarget.substr(sTarget.rfind(':') + 1)) : 0;
    }

    static void Relay(int client, int service) {
        pollfd both[2] = {{client, POLLIN, 0}, {service, POLLIN, 0}};
        char bytes[16384];
        while (poll(both, 2, -1) > 0) {
            for (int i = 0; i < 2; ++i) {
                if (both[i].revents == 0) continue;
                const ssize_t got = read(both[i].fd, bytes, sizeof bytes);
                if (got <= 0) return;
                ::WriteAll(both[1 - i].fd, std::string_view(bytes, static_cast<std::size_t>(got)));
            }
        }
    }

    void Serve(int client) {
        if (script_.bCloseAtOnce) return;
        if (script_.bNeverAnswers) {
            char bytes[512];
            while (read(client, bytes, sizeof bytes) > 0) {
            }
            return;
        }
        const int iPort = Answer(client);
        if (iPort == 0) return;
        const int service = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(iPort));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(service, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
            Relay(client, service);
        }
        close(service);
    }

    const ProxyScript script_;
    std::mutex mutex_;
    std::string sAsked_;
    LocalServer server_;
};
