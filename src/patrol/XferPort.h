#pragma once
// The transfer port: the byte-level adapter between the B-Plus engine and the
// document's line block while a transfer owns the line. Input comes from the
// staging buffer that the line's reader fills (taken whole under the port
// lock); output goes straight to the serial port or, through the line's socket
// send, to the telnet socket, with every 0xFF doubled there. The port also
// turns the host's file names into local paths and tells the main window how
// the transfer goes (the XFER_ notices, sent: the thread waits for each).
//
// Runs on the transfer thread only; what it shares with the line's reader and
// the UI thread is in the line block (lock, event, atomic flags and counters).

#include "framework/Wnd.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct CommPort;

// wParam of WM_KAV_XFERNOTIFY.
inline constexpr WPARAM XFER_BEGIN = 1;
inline constexpr WPARAM XFER_PROGRESS = 2;      // lParam 1 on the first report of a transfer
inline constexpr WPARAM XFER_STATUSTEXT = 3;    // lParam: the engine's text, 0-terminated
inline constexpr WPARAM XFER_END = 5;           // lParam 1 when the transfer failed
inline constexpr WPARAM XFER_FILESIZE = 6;
inline constexpr WPARAM XFER_RETURNBYTE = 7;    // lParam: a byte for the terminal
inline constexpr WPARAM XFER_RETURNLENGTH = 8;  // lParam: the count of the block that follows
inline constexpr WPARAM XFER_RETURNTEXT = 9;    // lParam: the bytes read but not used

// Transfer modes of the line.
inline constexpr int32_t XFER_MODE_NONE = 0;
inline constexpr int32_t XFER_MODE_UPLOAD = 1;
inline constexpr int32_t XFER_MODE_DOWNLOAD = 2;
inline constexpr int32_t XFER_MODE_WAITING = 3;

// Results of GetByte and Refill besides a byte or a count.
inline constexpr int XFER_ABORTED = -1;
inline constexpr int XFER_TIMEOUT = -8;

// What one transfer needs from the document, copied when it starts, so the
// thread never reads the document's own fields.
struct TransferSetup {
    std::string downloadFolder;
    std::string uploadFolder;
    // The name the patrol armed for the next download (already a bare name);
    // empty: the host's name reduced to a safe bare name.
    std::string downloadName;
    // The one local file the patrol announced for upload (a full path); the
    // host's name must be that path or its bare name and does not choose what is
    // sent. Empty refuses every upload.
    std::string uploadPath;
    bool resume = false;
    // The byte limits of a packet wait and of the command loop; tests shorten them.
    uint32_t packetTimeoutMs = 40000;
    uint32_t commandTimeoutMs = 20000;
    // A notice for the main window; the thread waits until it was handled.
    std::function<LRESULT(WPARAM code, LPARAM value)> notify;
    // The telnet socket's send of wire bytes (0xFF already doubled); false when
    // the bytes could not all go out.
    std::function<bool(const uint8_t* data, size_t size)> socketSend;
    // The reader of the line has been given room again after the staging buffer
    // was full (the socket's read notice is re-armed).
    std::function<void()> inputTaken;
    // The full path of a file received completely.
    std::function<void(const std::string& path)> recordPath;
};

// The notice sent to the main window; what a setup without notify uses.
LRESULT SendTransferNotice(WPARAM code, LPARAM value);

class CXferPort {
public:
    static constexpr size_t INPUT_SIZE = 12800;
    static constexpr size_t OUTPUT_SIZE = 2000;

    CXferPort(CommPort& port, TransferSetup setup);
    virtual ~CXferPort();  // hands every byte not used back to the terminal
    CXferPort(const CXferPort&) = delete;
    CXferPort& operator=(const CXferPort&) = delete;

    int GetByte(uint32_t milliseconds);
    int Refill(uint32_t milliseconds);
    bool PutByte(uint8_t byte);
    bool PutBytes(const uint8_t* data, size_t count);
    void EnableBuffering() { m_bBuffered = true; }
    bool Flush();
    bool IsAborted() const;

    // The host's name made into the local path (name in, path out); false when
    // the transfer is aborted or, for an upload, when the name is not the file
    // the patrol announced.
    bool DownloadName(std::string& name);
    bool UploadName(std::string& name);
    void RecordReceivedPath(const std::string& path);

    void NotifyStart();
    void NotifyProgress(uint32_t bytes);
    void ReportText(const std::string& text);
    void SetTotalSize(uint32_t bytes);
    void SetResumeOffset(uint32_t bytes);
    void PassChar(uint8_t byte);

    int32_t Mode() const { return m_nMode.load(); }
    const TransferSetup& Setup() const { return m_setup; }

protected:
    CommPort& m_port;

private:
    bool SocketSend(const uint8_t* data, size_t count);
    bool WaitOutputQueue(size_t limit);
    bool WriteSerial(const uint8_t* data, size_t count);
    bool WriteOut(const uint8_t* data, size_t count);
    bool Collect(uint8_t byte);
    LRESULT Notify(WPARAM code, LPARAM value);
    void HandBack();

    TransferSetup m_setup;
    std::atomic<int32_t> m_nMode{XFER_MODE_WAITING};

    uint8_t m_abInput[INPUT_SIZE] = {};
    size_t m_nInputPos = 0;
    size_t m_nInputLeft = 0;

    uint8_t m_abOutput[OUTPUT_SIZE] = {};
    size_t m_nOutput = 0;
    bool m_bBuffered = false;
};
