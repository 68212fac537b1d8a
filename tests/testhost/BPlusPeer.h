#pragma once
// The test host's side of a B-Plus transfer, written from the protocol as the
// host speaks it and sharing nothing with the client's packet code: its own
// check values, quoting, packet reader and send-ahead. It sends a file to the
// client (download) or takes one from it (upload) over the session's channel,
// and can spoil the transfer on purpose (a wrong check value, a packet left
// out or sent twice, a host that falls silent, an abort) and pace the line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "testhost/HostChannel.h"

struct BPlusPeerFaults {
    // Counted over the file's data packets ("N"), from 0; -1 is none. A download
    // spoils what the host sends, an upload what it makes of what it receives.
    int corruptPacket = -1;    // a wrong check value the first time (upload: taken as damaged)
    int dropPacket = -1;       // not sent the first time (upload: not answered)
    int duplicatePacket = -1;  // sent twice (upload: acknowledged twice)
    int silentAfter = -1;      // after this many the host sends and answers nothing
    int abortAfter = -1;       // after this many the host sends "F" "A"
};

struct BPlusPeerOptions {
    bool crc = true;             // offer the CRC method (else the checksum)
    int blockUnits = 8;          // block size in 128-byte units, 1 to 8
    int window = 2;              // packets the host sends ahead (0: one at a time)
    bool fullParameters = true;  // a "+" of all 18 bytes, else a short one
    size_t shortLength = 6;      // the length of a short "+" (type byte included)
    bool zeroBlockField = false; // a short "+" whose block size field is 0
    int parameterSequenceStart = 0;  // the counter the host starts from
    BPlusPeerFaults faults;
    uint32_t bitsPerSecond = 0;  // pacing of both directions, 10 bits a byte; 0 unpaced
    uint32_t waitMs = 3000;      // one wait for the client
    int tries = 12;              // waits in a row before the host gives up
    char failureSequence = 0;    // the digit of the host's "F" packet; 0: the next one
};

struct BPlusPeerStats {
    int packetsSent = 0;   // first transmissions and repeats
    int resent = 0;
    int naksReceived = 0;
    int enquiries = 0;     // ENQ received
    int repeatsReceived = 0;
    std::string failure;   // the text of an "F" packet from the client
    std::string clientParameters;  // the client's "+" packet
    std::string identification;
    size_t largestPacket = 0;
    std::string resumeRequest;  // "length crc" of the client's "T" "r"
    size_t resumedFrom = 0;  // of those the host received, the type byte included
};

class CBPlusPeer {
public:
    CBPlusPeer(IHostChannel& channel, BPlusPeerOptions options);

    // Host to client: ENQ, the parameters, "T" "D", the file information, the
    // data and the end of file. trailer (the next prompt) goes out in the same
    // write as the end of file. true when the client acknowledged it all.
    bool Download(const std::string& hostName, const std::string& data, const std::string& trailer = {});
    // Client to host: ENQ, the parameters, "T" "U", then the data the client
    // sends until its end of file. true when a whole file came.
    bool Upload(const std::string& hostName, std::string& data);
    // Asks the client for its identification (ESC "I") before anything else.
    void AskIdentification() { m_askIdentification = true; }

    const BPlusPeerStats& Stats() const { return m_stats; }

private:
    struct Event {
        enum Kind { Timeout, Gone, Ack, Nak, Enq, Packet } kind = Timeout;
        int digit = 0;
        std::string data;
        bool checkOk = false;
    };
    struct Outgoing {
        int sequence;
        std::string data;
    };

    bool Start();
    bool Negotiate();
    bool ResumeFrom(const std::string& data, size_t& from);
    void Reset();
    bool SendFailure(const std::string& text);

    // The line, paced.
    bool Write(const std::string& bytes);
    int ReadByte(uint32_t ms);
    void Pace(size_t bytes, uint64_t& total);

    Event ReadEvent(uint32_t ms);
    bool ReadPacketBody(Event& event);
    int ReadQuoted(bool& quoted, uint32_t ms);

    std::string Frame(int sequence, const std::string& data, bool spoil) const;
    std::string Quote(uint8_t byte) const;
    uint16_t CheckOf(int sequence, const std::string& data) const;

    // Sending with the window.
    bool SendWindowed(const std::string& data, bool counted, const std::string& trailer = {});
    bool WaitAcks(size_t allowed);
    bool SendAck(int digit);
    // Whether a fault on this data packet applies: only on its first arrival.
    bool FirstSpoil(int index);

    IHostChannel& m_channel;
    BPlusPeerOptions m_options;
    BPlusPeerStats m_stats;
    bool m_askIdentification = false;

    std::string m_input;
    size_t m_inputPos = 0;
    uint64_t m_sentBytes = 0, m_readBytes = 0;
    uint64_t m_paceStartUs = 0;

    int m_sequence = 0;        // the shared counter, as this side sees it
    int m_lastReceived = 0;
    bool m_crc = false;
    bool m_quoteAll = false;
    bool m_quote[256] = {};
    int m_window = 0;
    size_t m_block = 1024;
    std::vector<Outgoing> m_unacked;
    int m_dataPackets = 0;     // "N" packets so far
    bool m_silent = false;
    std::vector<int> m_spoiled;
};
