#include "Platform/RakNet/RakNetTypes.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace RakNet
{

const SystemAddress UNASSIGNED_SYSTEM_ADDRESS{};

std::string SystemAddress::ToString(bool withPort) const
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr address;
    address.s_addr = binaryAddress;
    inet_ntop(AF_INET, &address, text, sizeof text);
    std::string result = text;
    if (withPort)
        result += ":" + std::to_string(port);
    return result;
}

bool SystemAddress::FromString(const char* text, uint16_t defaultPort)
{
    if (text == nullptr)
        return false;
    std::string host = text;
    uint16_t parsedPort = defaultPort;
    const size_t colon = host.find(':');
    if (colon != std::string::npos)
    {
        char* end = nullptr;
        const unsigned long value = std::strtoul(host.c_str() + colon + 1, &end, 10);
        if (end == host.c_str() + colon + 1 || *end != '\0' || value > 65535)
            return false;
        parsedPort = static_cast<uint16_t>(value);
        host.resize(colon);
    }
    in_addr address;
    if (inet_pton(AF_INET, host.c_str(), &address) != 1)
        return false;
    binaryAddress = address.s_addr;
    port = parsedPort;
    return true;
}

std::string RakNetGUID::ToString() const { return std::to_string(g); }

uint64_t GetTime()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace RakNet

void RakSleep(unsigned milliseconds)
{
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
