#pragma once
// The patrol's side of a B-Plus download that the host starts in the middle of a
// procedure (a file sent as mail, a MIME mail, a library file): the procedure
// asks the host for the file, arms the transfer with the folder and the safe base
// name it may write, answers the host's file-name prompt and waits for the host's
// prompt after the transfer; then it asks where the file went.
//
// The transfer itself (protocol, thread, port) is built elsewhere and installs
// itself with SetPatrolTransfer. While none is installed the procedures do not
// start a download at all: they say in the event log that the step is not built
// and leave the reservation for a later patrol.

#include <string>

class IPatrolTransfer {
public:
    virtual ~IPatrolTransfer() = default;

    // The next download the host starts is written inside folder under baseName.
    // The name is a bare base name already (no folder part, no "..", no control
    // bytes); an implementation that must rename (the file exists, resume) stays
    // inside the folder.
    virtual void ArmDownload(const std::string& folder, const std::string& baseName) = 0;
    // After the host's prompt that follows the transfer: the full path of the file
    // received, empty when nothing was received. Clears the armed download.
    virtual std::string TakeReceivedPath() = 0;
    // The one local file (full path) that the next upload the host asks for may
    // send; the host must ask for that path or its bare name, else it is refused.
    // Announced for one transfer.
    virtual void ArmUpload(const std::string& path) { (void)path; }
};

// The installed transfer, or none. Set on the UI thread before a patrol starts
// and left alone while one runs.
IPatrolTransfer* GetPatrolTransfer();
void SetPatrolTransfer(IPatrolTransfer* transfer);
