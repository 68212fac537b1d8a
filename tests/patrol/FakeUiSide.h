#pragma once
// Plays the UI thread and the host for engine tests: a feeder thread appends
// scripted arrivals with gaps, answers the patrol's sends with echoes or scripted
// replies, and serves an upload line by line.

#include "store/HostSessionBlock.h"
#include "patrol/PatrolRequests.h"
#include "platform/Thread.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

class FakeUiSide : public IPatrolRequests {
public:
    explicit FakeUiSide(HostSessionBlock& block);
    ~FakeUiSide() override;

    // Script steps, run in order on the feeder thread.
    void Append(std::string text);
    void Sleep(uint32_t ms);
    // Waits until the patrol has consumed everything appended, so that the next
    // arrival is surely scanned as an arrival of its own.
    void Drain();
    void SetStatus(int32_t status);
    // Sets m_hDataEvent without any text, as the connect steps or a stray
    // signal would.
    void PokeDataEvent();
    // Waits (at most 20 s) until every step has run.
    bool Finish();

    // Answers to KAV_COMM_SENDTEXT: the next queued reply if there is one, else
    // the text itself when echoing is on.
    void QueueReply(std::string reply);
    bool m_bEcho = false;

    // The upload served through KAV_COMM_SENDNEXTLINE: each line is echoed with
    // "\r\n" at once, as a fast host would.
    std::vector<std::string> m_uploadLines;
    bool m_bEchoUpload = true;
    int m_nOpenResult = 1;
    // Echo waits the engine had completed when it asked for line k (the last
    // entry: when it asked past the end).
    std::vector<int> m_waitsAtRequest;
    int CompletedEchoWaits();

    int Request(int nCode, intptr_t nArg) override;
    int OpenSendText(CItemArray*, CItem*, const char*) override;

    std::mutex m_mutex;  // guards the records below
    std::vector<std::string> m_sent;

private:
    struct Step {
        enum Kind { APPEND, SLEEP, DRAIN, STATUS, POKE } kind;
        std::string text;
        uint32_t value = 0;
    };
    void Push(Step step);
    void Run();

    HostSessionBlock& m_block;
    std::deque<Step> m_steps;
    std::deque<std::string> m_replies;
    bool m_bBusy = false;
    bool m_bStop = false;
    std::condition_variable m_cv;
    size_t m_nNextLine = 0;
    int m_nEchoed = 0;
    CThread m_thread;
};
