#pragma once
// The document's modal dialogs that exclude one another: the password change,
// the reservation patterns and the log import's wizard. While one of them runs,
// a request for any of them is ignored. Process-wide, like the dialogs.

class DocDialogBusy {
public:
    // Takes the flag when no such dialog runs.
    DocDialogBusy();
    // Gives the flag back (when this one took it), however the dialog ended.
    ~DocDialogBusy();
    DocDialogBusy(const DocDialogBusy&) = delete;
    DocDialogBusy& operator=(const DocDialogBusy&) = delete;

    // False: another of the dialogs runs; the request is to be ignored.
    bool Acquired() const { return m_bAcquired; }
    static bool IsSet();

private:
    bool m_bAcquired;
};
