// The document's line and patrol operations in a program of the store alone:
// with no connection object they answer as an offline line, and with one each
// reaches the connection's operation of its own name, with its values.

#include "common/RecordingConnection.h"
#include "store/DocConnection.h"
#include "store/KavDoc.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// One table of forwarded calls drives the first two tests: each row is run against a document
// without a connection and again against one holding a recording connection, and is checked
// against the answer expected in each situation. The recorder writes what reached it as text into
// a vector owned by the test, so a row also proves which operation was called and with which
// values. The third test covers where a document's connection comes from: an installed maker,
// which has to be removed again so that later documents start without one.
struct OperationCase {
    // Holds the values as they arrive, defaults included: WaitForOutputRoom(12) must be recorded
    // as "12 5000", and TelnetFilter(0xFF) as "255".
    const char* call;  // as the connection writes it down
    // Answers are widened to int64_t so that one comparison serves all rows, from GetLineKind's -1
    // to the address 0x0100007F.
    std::function<int64_t(CKavDoc&)> run;
    // Not simply 0 throughout: Disconnect, OnSerialNotify and OnTransferNotify answer 1, and
    // GetLineKind answers -1.
    int64_t offline;    // the document's answer without a connection
    // Where this differs from the offline answer, it shows that the connection's result is passed
    // back. Disconnect answers 1 both ways, so there only the recorded text tells the two apart.
    int64_t connected;  // its answer with the recording connection
};

// One row per operation the document forwards; "no value" operations answer 0.
std::vector<OperationCase> Operations()
{
    // Wraps a call without a result so that it fits the row's signature. The inner lambda copies
    // f, because it outlives this call's parameter.
    const auto none = [](auto f) { return [f](CKavDoc& d) -> int64_t { f(d); return 0; }; };
    return {
        {"StopReaderThread", none([](CKavDoc& d) { d.StopReaderThread(); }), 0, 0},
        {"SendBytes ab", [](CKavDoc& d) -> int64_t { return d.SendBytes("ab", 2); }, 0, 1},
        {"SendString ATZ", [](CKavDoc& d) -> int64_t { return d.SendString("ATZ"); }, 0, 1},
        {"WaitForOutputRoom 12 34", [](CKavDoc& d) -> int64_t { return d.WaitForOutputRoom(12, 34); }, 0, 1},
        {"WaitForOutputRoom 12 5000", [](CKavDoc& d) -> int64_t { return d.WaitForOutputRoom(12); }, 0, 1},
        {"SetOnline 1", none([](CKavDoc& d) { d.SetOnline(true); }), 0, 0},
        {"GoOffline", none([](CKavDoc& d) { d.GoOffline(); }), 0, 0},
        {"HangUp 0", none([](CKavDoc& d) { d.HangUp(false); }), 0, 0},
        {"Disconnect", [](CKavDoc& d) -> int64_t { return d.Disconnect(); }, 1, 1},
        {"SendBreak", none([](CKavDoc& d) { d.SendBreak(); }), 0, 0},
        {"EndBreak", none([](CKavDoc& d) { d.EndBreak(); }), 0, 0},
        {"CanSendBreak", [](CKavDoc& d) -> int64_t { return d.CanSendBreak(); }, 0, 1},
        {"OnCommTimer", none([](CKavDoc& d) { d.OnCommTimer(); }), 0, 0},
        {"GetLineKind", [](CKavDoc& d) -> int64_t { return d.GetLineKind(); }, -1, 7},
        {"IsCarrierIgnored", [](CKavDoc& d) -> int64_t { return d.IsCarrierIgnored(); }, 0, 1},
        {"OnSerialNotify 2", [](CKavDoc& d) -> int64_t { return d.OnSerialNotify(2); }, 1, 5},
        {"ResolveTelnetHost host 23", [](CKavDoc& d) -> int64_t { return d.ResolveTelnetHost("host", "23"); }, 0, 1},
        {"OnHostResolved 1 2", none([](CKavDoc& d) { d.OnHostResolved(1, 2); }), 0, 0},
        {"OnServiceResolved 3 4", none([](CKavDoc& d) { d.OnServiceResolved(3, 4); }), 0, 0},
        {"ConnectTelnet", [](CKavDoc& d) -> int64_t { return d.ConnectTelnet(nullptr); }, 0, 1},
        {"Reconnect", [](CKavDoc& d) -> int64_t { return d.Reconnect(); }, 0, 1},
        {"OnSocketNotice 5 6", [](CKavDoc& d) -> int64_t { return d.OnSocketNotice(5, 6); }, 0, 9},
        {"CleanupWinsock", none([](CKavDoc& d) { d.CleanupWinsock(); }), 0, 0},
        {"IsWinsockStarted", [](CKavDoc& d) -> int64_t { return d.IsWinsockStarted(); }, 0, 1},
        {"TelnetFilter 255", [](CKavDoc& d) -> int64_t { return d.TelnetFilter(0xFF); }, 0, 2},
        {"IsTelnetLine", [](CKavDoc& d) -> int64_t { return d.IsTelnetLine(); }, 0, 1},
        {"GetTelnetAddress", [](CKavDoc& d) -> int64_t { return d.GetTelnetAddress(); }, 0, 0x0100007F},
        {"GetTelnetPort", [](CKavDoc& d) -> int64_t { return d.GetTelnetPort(); }, 0, 23},
        {"StartBinaryTransfer", none([](CKavDoc& d) { d.StartBinaryTransfer(); }), 0, 0},
        {"OnTransferNotify 7 8", [](CKavDoc& d) -> int64_t { return d.OnTransferNotify(7, 8); }, 1, 3},
        {"StartPatrolIfIdle", none([](CKavDoc& d) { d.StartPatrolIfIdle(); }), 0, 0},
        {"OnLoginOnly", none([](CKavDoc& d) { d.OnLoginOnly(); }), 0, 0},
        {"OnPatrolThreadEnd", none([](CKavDoc& d) { d.OnPatrolThreadEnd(); }), 0, 0},
        {"AbortPatrol", none([](CKavDoc& d) { d.AbortPatrol(); }), 0, 0},
        {"OnSkip", none([](CKavDoc& d) { d.OnSkip(); }), 0, 0},
        {"CanStartPatrol", [](CKavDoc& d) -> int64_t { return d.CanStartPatrol(); }, 0, 1},
        {"NextAccessPoint", [](CKavDoc& d) -> int64_t { return d.NextAccessPoint(); }, 0, 4},
        {"DialTapi", [](CKavDoc& d) -> int64_t { return d.DialTapi(); }, 0, 6},
        {"DialRas", [](CKavDoc& d) -> int64_t { return d.DialRas(); }, 0, 8},
    };
}

TEST(DocConnection, WithoutAConnectionTheDocumentIsAnOfflineLine)
{
    // All rows share this document, so a state change by one, such as SetOnline(true), would still
    // show in the checks after the loop.
    CKavDoc doc;
    ASSERT_EQ(doc.GetConnection(), nullptr);  // this program installs no maker
    for (const OperationCase& op : Operations())
        EXPECT_EQ(op.run(doc), op.offline) << op.call;
    // Nothing went online and nothing was started by any of them.
    EXPECT_FALSE(doc.IsOnline());
    EXPECT_FALSE(doc.IsAutoPatrol());
    EXPECT_FALSE(doc.HasPatrolThread());
    EXPECT_FALSE(doc.CanSkip());
    EXPECT_TRUE(doc.CanCloseNow());
}

TEST(DocConnection, EveryOperationReachesTheConnectionsOwnWithItsValues)
{
    // Declared before the document so that it is destroyed after the connection that writes into
    // it.
    std::vector<std::string> calls;
    CKavDoc doc;
    doc.SetConnection(std::make_unique<RecordingConnection>(calls));
    for (const OperationCase& op : Operations()) {
        // Without this, the calls of earlier rows would still be in the list compared below.
        calls.clear();
        EXPECT_EQ(op.run(doc), op.connected) << op.call;
        // Comparing the whole list also catches an operation that reaches the connection twice or
        // calls a second one on the way.
        EXPECT_EQ(calls, std::vector<std::string>{op.call});
    }
}

TEST(DocConnection, TheInstalledMakerGivesEachNewDocumentItsOwn)
{
    // Static storage lets the lambda below use both lists without capturing anything.
    static std::vector<std::string> calls;
    static std::vector<CKavDoc*> madeFor;
    SetDocConnectionMaker([](CKavDoc& doc) -> std::unique_ptr<IDocConnection> {
        madeFor.push_back(&doc);
        return std::make_unique<RecordingConnection>(calls);
    });
    CKavDoc first;
    CKavDoc second;
    // Removed before the third document is made, and so that documents of other tests get no
    // connection; the first two keep theirs.
    SetDocConnectionMaker(nullptr);
    CKavDoc third;
    // The exact list shows one call per document, in order of construction, and none for the
    // third.
    EXPECT_EQ(madeFor, (std::vector<CKavDoc*>{&first, &second}));
    EXPECT_NE(first.GetConnection(), nullptr);
    EXPECT_NE(first.GetConnection(), second.GetConnection());
    EXPECT_EQ(third.GetConnection(), nullptr);
}

}  // namespace
