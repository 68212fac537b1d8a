#pragma once
// The request codes of WM_KAV_COMM with what each one's argument carries and
// whether it is sent or posted: the second level of the message table
// (framework/MessageTable.h), with typed helpers for the sender and the handler.

#include "framework/MessageTable.h"
#include "patrol/PatrolRequests.h"

struct ItemCursor;

// code, the argument (lParam) carries, how it travels
#define VELUMIN_COMM_TABLE(X)                                                   \
    X(KAV_COMM_SENDTEXT, Pointer<const char>, Sent)  /* zero-terminated text */ \
    X(KAV_COMM_OPENPORT, Unused, Sent)                                          \
    X(KAV_COMM_DIALTAPI, Unused, Sent)                                          \
    X(KAV_COMM_CONNECTTELNET, Unused, Sent)                                     \
    X(KAV_COMM_NEXTAP, Unused, Sent)                                            \
    X(KAV_COMM_RESOLVEHOST, Unused, Sent)                                       \
    X(KAV_COMM_CLEANUPWINSOCK, Unused, Sent)                                    \
    X(KAV_COMM_HANGUP, Unused, Posted)                                          \
    X(KAV_COMM_DIALRAS, Unused, Sent)                                           \
    X(KAV_COMM_RECONNECT, Unused, Sent)                                         \
    X(KAV_COMM_OPENBODYFILE, Pointer<CItem>, Sent)   /* the place */            \
    X(KAV_COMM_RESERVEDSENT, Pointer<ItemCursor>, Sent)                         \
    X(KAV_COMM_REMOVERESERVATION, Pointer<ItemCursor>, Sent)                    \
    X(KAV_COMM_OPENSENDTEXT, Pointer<ItemCursor>, Sent)                         \
    X(KAV_COMM_SENDNEXTLINE, Unused, Sent)                                      \
    X(KAV_COMM_CREATERECORD, Pointer<ItemCursor>, Sent)

template <int N>
struct CommContract;

#define VELUMIN_COMM_CONTRACT(code, Arg_, how)              \
    template <>                                             \
    struct CommContract<code> {                             \
        using Arg = Arg_;                                   \
        static constexpr Delivery delivery = Delivery::how; \
    };
VELUMIN_COMM_TABLE(VELUMIN_COMM_CONTRACT)
#undef VELUMIN_COMM_CONTRACT

struct CommRow {
    int code;
    const char* name;
    Carried arg;
    Delivery delivery;
};
#define VELUMIN_COMM_ROW(code, Arg_, how) CommRow{code, #code, Carry<Arg_>::kind, Delivery::how},
inline constexpr CommRow kCommRows[] = {VELUMIN_COMM_TABLE(VELUMIN_COMM_ROW)};
#undef VELUMIN_COMM_ROW

template <int N>
using CommArg = typename CommContract<N>::Arg;

template <int N>
CommArgument PackComm(CommArg<N> arg)
{
    return {Carry<CommArg<N>>::Pack(arg)};
}
template <int N>
CommArg<N> ReadComm(CommArgument arg)
{
    return Carry<CommArg<N>>::Read(arg.value);
}

// The request to the main window, from the patrol thread: the handler's result
// (0 when no document is open).
template <int N>
LRESULT SendComm(CommArg<N> arg = {})
{
    static_assert(CommContract<N>::delivery == Delivery::Sent, "this request is posted");
    return SendToMain<WM_KAV_COMM>(Code{N}, PackComm<N>(arg));
}
template <int N>
bool PostComm(CommArg<N> arg = {})
{
    static_assert(CommContract<N>::delivery == Delivery::Posted, "this request is sent");
    return PostToMain<WM_KAV_COMM>(Code{N}, PackComm<N>(arg));
}
// Through the patrol's requests object (the main window, or a test's stand-in).
template <int N>
int SendRequest(IPatrolRequests& requests, CommArg<N> arg = {})
{
    return requests.Request(N, PackComm<N>(arg).value);
}
