#include "net/host_text.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstddef>
#include <optional>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsControl(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

// Calls onPart for each part between dots; stops and returns false as soon as onPart does.
template <typename OnPart>
bool EachDottedPart(std::string_view sText, OnPart onPart) {
    for (std::size_t iStart = 0;;) {
        const std::size_t iDot = sText.find('.', iStart);
        if (!onPart(sText.substr(iStart, iDot - iStart))) return false;
        if (iDot == std::string_view::npos) return true;
        iStart = iDot + 1;
    }
}

// Four decimal numbers from 0 to 255, each of one to three digits, written back without leading
// zeros.
std::optional<std::string> DottedQuad(std::string_view sText) {
    std::string sAddress;
    int iParts = 0;
    const bool bAllNumbers = EachDottedPart(sText, [&](std::string_view sPart) {
        if (sPart.empty() || sPart.size() > 3 || !std::ranges::all_of(sPart, IsDigit)) return false;
        int iValue = 0;
        for (const char c : sPart)
            iValue = iValue * 10 + (c - '0');
        if (iValue > 255) return false;
        if (++iParts > 1) sAddress += '.';
        sAddress += std::to_string(iValue);
        return true;
    });
    if (!bAllNumbers || iParts != 4) return std::nullopt;
    return sAddress;
}

// A part the resolver would read as a number: decimal, octal or hex ("0x7f"); an empty part too,
// so that "1..2" is not taken for a name.
bool IsNumberLike(std::string_view sPart) {
    const bool bHex = sPart.size() >= 2 && sPart[0] == '0' && (sPart[1] == 'x' || sPart[1] == 'X');
    return std::ranges::all_of(bHex ? sPart.substr(2) : sPart, bHex ? IsHexDigit : IsDigit);
}

bool IsMadeOfNumbers(std::string_view sText) {
    return EachDottedPart(sText, IsNumberLike);
}

SocketAddress Ipv4(const std::string& sAddress) {
    SocketAddress address;
    auto* ipv4 = reinterpret_cast<sockaddr_in*>(&address.storage);
    inet_pton(AF_INET, sAddress.c_str(), &ipv4->sin_addr);
    ipv4->sin_family = AF_INET;
    address.length = sizeof(sockaddr_in);
    return address;
}

// The system's numeric-only parser, so that no text that could be a name is taken for an address.
std::optional<SocketAddress> Ipv6(std::string_view sText) {
    if (sText.size() > 2 && sText.front() == '[' && sText.back() == ']') {
        sText = sText.substr(1, sText.size() - 2);
    }
    SocketAddress address;
    auto* ipv6 = reinterpret_cast<sockaddr_in6*>(&address.storage);
    if (inet_pton(AF_INET6, std::string(sText).c_str(), &ipv6->sin6_addr) != 1) return std::nullopt;
    ipv6->sin6_family = AF_INET6;
    address.length = sizeof(sockaddr_in6);
    return address;
}

std::string Bracketed(std::string_view sIpv6) {
    if (sIpv6.front() == '[') return std::string(sIpv6);
    std::string bracketed(1, '[');
    bracketed.append(sIpv6);
    bracketed.push_back(']');
    return bracketed;
}

std::string Lowered(std::string_view sText) {
    std::string lowered(sText);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lowered;
}

// RFC 6761: "localhost" and every name under it are the loopback addresses, whatever a name
// server says. IPv6 first, as the system's resolver orders them.
bool IsLoopbackName(std::string_view sName) {
    std::string name = Lowered(sName);
    if (name.ends_with('.')) name.pop_back();
    return name == "localhost" || name.ends_with(".localhost");
}

std::vector<SocketAddress> LoopbackAddresses() {
    return {*Ipv6("::1"), Ipv4("127.0.0.1")};
}

}  // namespace

HostText ReadHostText(std::string_view sText, HostTextMode mode) {
    if (sText.empty()) return {HostText::kBlank, {}, {}};
    if (auto sAddress = DottedQuad(sText)) {
        SocketAddress address = Ipv4(*sAddress);
        return {HostText::kAddress, std::move(*sAddress), {address}};
    }
    if (mode == HostTextMode::kBatch || std::ranges::any_of(sText, IsControl) ||
        IsMadeOfNumbers(sText)) {
        return {HostText::kRefused, {}, {}};
    }
    if (auto address = Ipv6(sText)) return {HostText::kAddress, Bracketed(sText), {*address}};
    std::vector<SocketAddress> addresses;
    if (IsLoopbackName(sText)) addresses = LoopbackAddresses();
    return {HostText::kName, std::string(sText), std::move(addresses)};
}

std::optional<std::string> ServerName(std::string_view sName) {
    if (sName.ends_with('.')) sName.remove_suffix(1);
    const auto isLabel = [](std::string_view sLabel) {
        const auto isNameCharacter = [](char c) {
            return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
                   c == '_';
        };
        return !sLabel.empty() && sLabel.size() <= 63 &&
               std::ranges::all_of(sLabel, isNameCharacter);
    };
    if (sName.empty() || sName.size() > 253 || !EachDottedPart(sName, isLabel)) return std::nullopt;
    return std::string(sName);
}
