#pragma once
// The document's side of B-Plus transfers: the transfer thread it starts when
// the host's ENQ ends a received block, what the patrol arms for the next
// transfer (the download's folder and name, the one file an upload may send),
// the path of the file received, and the bytes a transfer hands back to the
// terminal. The document's connection owns one (CDocConnection::GetBinaryTransfer); the patrol
// reaches it through IPatrolTransfer.
//
// Threads: Start, HandBack and the destructor run on the UI thread; the Arm
// calls and TakeReceivedPath on the patrol thread; the received path is written
// by the transfer thread. The armed values and the path are guarded by m_mutex.

#include "patrol/PatrolTransfer.h"
#include "patrol/XferPort.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class CKavDoc;
class CThread;

class CBinaryTransfer : public IPatrolTransfer {
public:
    explicit CBinaryTransfer(CKavDoc& doc);
    ~CBinaryTransfer() override;  // aborts a running transfer and waits for its end
    CBinaryTransfer(const CBinaryTransfer&) = delete;
    CBinaryTransfer& operator=(const CBinaryTransfer&) = delete;

    void ArmDownload(const std::string& folder, const std::string& baseName) override;
    std::string TakeReceivedPath() override;
    void ArmUpload(const std::string& path) override;

    // Starts the transfer thread on the document's line; false when one runs.
    bool Start();
    // Aborts a transfer still running and waits for its thread (UI thread): a
    // transfer whose line went must be gone before the port opens again, or it
    // would go on sending on the next connection.
    void StopAndWait();
    bool IsRunning() const;
    // Bytes the transfer read but did not use, through the receive conversion
    // (without the telnet filter, which saw them already) to the engine.
    void HandBack(const char* data, size_t size);
    void SetReturnLength(size_t size) { m_nReturnLength = size; }
    size_t ReturnLength() const { return m_nReturnLength; }

    // The byte limits of a transfer; tests shorten them.
    std::atomic<uint32_t> m_nPacketTimeoutMs{40000};
    std::atomic<uint32_t> m_nCommandTimeoutMs{20000};
    // The member's resume setting: a download whose file exists goes on after
    // its bytes instead of taking a numbered name. Off until a page offers it.
    std::atomic<bool> m_bResume{false};

private:
    TransferSetup MakeSetup();

    CKavDoc& m_doc;
    std::atomic<bool> m_bClosing{false};
    size_t m_nReturnLength = 0;  // UI thread

    std::mutex m_mutex;
    std::string m_strDownloadFolder;
    std::string m_strDownloadName;
    std::string m_strUploadPath;
    std::string m_strReceived;

    std::unique_ptr<CThread> m_pThread;
};
