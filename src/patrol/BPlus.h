#pragma once
// The B-Plus protocol engine of one transfer mode of the line: it answers the
// host's enquiries, negotiates the transport parameters, receives and sends
// files with send-ahead, acknowledges, retransmits, recovers from line errors
// and reports through its port. Runs on the transfer thread only.

#include "patrol/XferPort.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Results of the last packet wait.
enum class BPlusResult {
    None,
    TimedOut,
    OutOfMemory,
    PacketReceived,
    StrayEtx,
    TooLong,
    ChecksumError,
    CrcError,
    SequenceError,
    TooManyPackets,
};

struct BPlusState {
    static constexpr int SLOTS = 5;
    static constexpr size_t MAX_BUFFER = 1025;  // block size 1024 and the type byte

    struct Slot {
        int sequence = 0;
        size_t length = 0;
        std::vector<uint8_t> data;
    };

    std::vector<uint8_t> send = std::vector<uint8_t>(MAX_BUFFER);
    std::vector<uint8_t> recv = std::vector<uint8_t>(MAX_BUFFER);
    size_t recvLength = 0;
    // The type byte of the packet received; 0 for an empty one, whose buffer
    // still holds the packet before it.
    uint8_t ReceivedType() const { return recvLength > 0 ? recv[0] : 0; }
    int window = 0;
    bool sendAhead = true;
    size_t bufferLength = 0;  // negotiated block size + 1
    int errorLimit = 10;
    bool fullQuote = false;   // the parameter exchange quotes every control byte
    BPlusResult result = BPlusResult::None;
    Slot slots[SLOTS];
    int unacked = 0;
    int oldest = 0;
    int counter = 0;
    uint16_t check = 0;
    bool lastQuoted = false;
    bool crcMethod = false;
    bool highQuote = false;
    int packetsSinceSend = 0;
    int lastAck = -1;
    bool waitingAfterEnqEnq = false;
    uint8_t quoteTable[32] = {};
};

class CBPlus : public CXferPort {
public:
    // The answer to ESC "I".
    static constexpr const char* IDENTIFICATION = "#DVTERM:1.51:W31,CA,PB,+1446\r";
    static constexpr size_t PARAMETERS_SIZE = 18;

    using CXferPort::CXferPort;

    // The command loop; true when the last packet handled after the first one succeeded.
    bool Run();

    // The pieces, public for the tests that drive the engine packet by packet.
    bool Init(bool sendAhead, bool allocate);
    bool HandlePacket(bool afterLeadIn);
    bool TransportParameters();
    bool ReceiveFile(std::string name);
    bool SendFile(std::string name);
    bool ReadPacket(bool timed, bool afterLeadIn, bool acknowledge, bool resend);
    bool SendDataPacket(size_t length);
    bool FlushSendAhead();
    bool WaitForAcknowledgements(int limit);
    void SendFailure(char code, const std::string& text);
    bool SendAck();
    bool SendPacket(size_t length, int sequence, const uint8_t* data);
    void ProcessAck(int digit);
    std::string ErrorText(BPlusResult sendResult);

    BPlusState& State() { return m_state; }

private:
    enum class WaitState { Idle, AfterDle, AfterLeadIn, Data, Check1, Check2, VerifyCrc, VerifySum, Accept,
                           Reject, Acknowledge, Enquire, Resend };
    // One packet wait: its switches, its errors so far, the packet being read,
    // and how it ended.
    struct PacketWait {
        bool timed = true;
        bool acknowledge = false;
        bool resend = false;
        int errors = 0;
        int sequence = 0;
        size_t length = 0;
        int c = 0;  // the check byte in hand
        bool ended = false;
        bool result = false;
        WaitState Finish(bool r)
        {
            ended = true;
            result = r;
            return WaitState::Idle;
        }
    };

    void StartCheck();
    void UpdateCheck(uint8_t byte);
    bool PutQuoted(uint8_t byte);
    int GetRaw(bool timed);
    int GetQuoted();
    WaitState Step(WaitState state, PacketWait& w);
    WaitState OnIdle(PacketWait& w);
    WaitState OnAfterDle(PacketWait& w);
    WaitState OnAckDigit(PacketWait& w, int digit);
    WaitState OnAfterLeadIn(PacketWait& w);
    WaitState OnData(PacketWait& w);
    WaitState OnCheckByte(PacketWait& w, WaitState next);
    WaitState OnVerify(PacketWait& w, bool crc);
    WaitState OnAccept(PacketWait& w);
    WaitState OnEnquire(PacketWait& w);
    bool ResendAll();
    void AbortTransfer(std::FILE*& file);
    uint8_t QuoteLevelByte() const;
    void BuildParameters(uint8_t* mine) const;
    void MergeHostQuotes(const uint8_t* host);
    void ApplyParameters(const uint8_t* host, const uint8_t* mine);
    bool ReceiveLoop(std::FILE*& file, std::string& path);
    bool StartNewDownload(std::FILE*& file, std::string& path);
    // Asks the host to go on after the bytes of the file (length and CRC-16).
    bool RequestResume(std::FILE*& file);

    BPlusState m_state;
    uint32_t m_nResumed = 0;  // the length of the file being resumed
};

// Decimal digits, a leading "-" skipped and not applied.
uint32_t ParseNumber(const char* text, size_t size);
