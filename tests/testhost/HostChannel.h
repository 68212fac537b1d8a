#pragma once
// The byte stream under one host dialogue: telnet on a socket, or the pty of the
// fake modem once it has connected. The dialogue sees data bytes only.

#include <cstdint>
#include <string>
#include <string_view>

class IHostChannel {
public:
    virtual ~IHostChannel() = default;
    // Appends the data bytes that came within the time-out; 1 when some came,
    // 0 when none did, -1 when the line is gone.
    virtual int Receive(std::string& data, uint32_t timeoutMs) = 0;
    // One write as the client will see it; false when the line is gone.
    virtual bool Send(std::string_view data) = 0;
    // Bytes as they stand on the wire (on telnet: commands, 0xFF not doubled).
    virtual bool SendRaw(std::string_view wire) = 0;
};
