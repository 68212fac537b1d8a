#pragma once
// One contract per private message: what its two values carry and whether it is
// sent or posted, in one table, with typed helpers that post, send and read each
// message so that a sender and a receiver cannot read one value two ways.
//
// A value is one of:
//   Unused          always 0
//   Index           an index: of a place in the tree or of an entry in its list
//   UniqueId        a place's unique id (CItem::m_nUID; 0 names no place)
//   Code            a code, number, mask, handle or string id
//   Pointer<T>      a pointer, valid while the sender waits: sent messages only
// A posted message carries no pointer (the sender may free it before the
// receiver runs); the helpers refuse one at compile time. The request codes of
// WM_KAV_COMM have a table of their own (patrol/CommRequestTable.h).
//
// Every WM_KAV_ number of Messages.h has one row here (a test checks it).

#include "framework/AppState.h"
#include "framework/Messages.h"
#include "framework/Wnd.h"

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>

class CItem;
struct ItemCursor;
struct MaintenanceEntry;
struct MessageBoxRequest;

struct Unused {
    bool operator==(const Unused&) const = default;
};
struct Index {
    int32_t value = -1;
    bool operator==(const Index&) const = default;
};
struct UniqueId {
    uint32_t value = 0;
    bool operator==(const UniqueId&) const = default;
};
struct Code {
    intptr_t value = 0;
    bool operator==(const Code&) const = default;
};
template <class T>
struct Pointer {
    T* value = nullptr;
    bool operator==(const Pointer&) const = default;
};
// The argument of a WM_KAV_COMM request: what it is depends on the request code
// (patrol/CommRequestTable.h).
struct CommArgument {
    intptr_t value = 0;
    bool operator==(const CommArgument&) const = default;
};

enum class Delivery { Sent, Posted, Either };
enum class Carried { Unused, Index, UniqueId, Code, Pointer, CommArgument };

template <class V>
struct Carry;
template <>
struct Carry<Unused> {
    static constexpr Carried kind = Carried::Unused;
    static intptr_t Pack(Unused) { return 0; }
    static Unused Read(intptr_t) { return {}; }
};
template <>
struct Carry<Index> {
    static constexpr Carried kind = Carried::Index;
    static intptr_t Pack(Index v) { return v.value; }
    static Index Read(intptr_t raw) { return {static_cast<int32_t>(raw)}; }
};
template <>
struct Carry<UniqueId> {
    static constexpr Carried kind = Carried::UniqueId;
    static intptr_t Pack(UniqueId v) { return static_cast<intptr_t>(v.value); }
    static UniqueId Read(intptr_t raw) { return {static_cast<uint32_t>(raw)}; }
};
template <>
struct Carry<Code> {
    static constexpr Carried kind = Carried::Code;
    static intptr_t Pack(Code v) { return v.value; }
    static Code Read(intptr_t raw) { return {raw}; }
};
template <class T>
struct Carry<Pointer<T>> {
    static constexpr Carried kind = Carried::Pointer;
    static intptr_t Pack(Pointer<T> v) { return reinterpret_cast<intptr_t>(v.value); }
    static Pointer<T> Read(intptr_t raw) { return {reinterpret_cast<T*>(raw)}; }
};
template <>
struct Carry<CommArgument> {
    static constexpr Carried kind = Carried::CommArgument;
    static intptr_t Pack(CommArgument v) { return v.value; }
    static CommArgument Read(intptr_t raw) { return {raw}; }
};

// message, wParam carries, lParam carries, how it travels
#define VELUMIN_MESSAGE_TABLE(X)                                                                       \
    /* Connection and patrol, to the main frame. */                                                    \
    X(WM_KAV_XFERNOTIFY, Code, Code, Sent)                    /* transfer notice code, its value */    \
    X(WM_KAV_SERIALNOTIFY, Unused, Code, Either)              /* SERIAL_* (first sent, then posted) */ \
    X(WM_KAV_COMM, Code, CommArgument, Either)                /* KAV_COMM_* code, its argument */      \
    X(WM_KAV_TAPICONNECTED, Code, Code, Posted)               /* the call, the comm handle */          \
    X(WM_KAV_TAPIDROPPED, Code, Code, Sent)                   /* the call, 1 when the far end busy */  \
    X(WM_KAV_TAPIDEVICES, Unused, Unused, Posted)                                                      \
    X(WM_KAV_LISTADDED, Index, UniqueId, Posted)              /* entry index, its list's owner */      \
    X(WM_KAV_LISTUPDATED, Index, UniqueId, Sent)              /* entry index, its list's owner */      \
    X(WM_KAV_SOCKET, Code, Code, Posted)                      /* connection number, packed notice */   \
    X(WM_KAV_STATUSTEXT, Code, Pointer<const char>, Sent)     /* string id, "%1" or none */            \
    X(WM_KAV_SELECTITEM, UniqueId, Code, Either)              /* owner place, one-entry flag */        \
    X(WM_KAV_STAYONLINE, Unused, Unused, Posted)                                                       \
    X(WM_KAV_RESOLVEADDR, Pointer<char>, Pointer<const char>, Sent) /* 20,000-byte buffer, list */     \
    X(WM_KAV_PLACEUNREAD, Index, Unused, Sent)                /* place index */                        \
    X(WM_KAV_PATROLCOUNT, Unused, Unused, Sent)                                                        \
    X(WM_KAV_LISTRELOAD, UniqueId, Unused, Either)            /* the place, or none */                 \
    X(WM_KAV_MAILSORT, Code, Unused, Sent)                    /* bit 0 received, bit 1 sent mail */    \
    X(WM_KAV_PATROLSTEP, Code, Unused, Posted)                /* the patrol bar's animation */         \
    X(WM_KAV_PATROLPROGRESS, Code, UniqueId, Posted)          /* done << 16 | due, the place (0 none) */ \
    X(WM_KAV_PLACEADDED, UniqueId, Unused, Posted)            /* the place */                          \
    X(WM_KAV_TAPIREINIT, Unused, Unused, Posted)                                                       \
    X(WM_KAV_ITEMCHANGED, Index, UniqueId, Posted)            /* entry index, its list's owner */      \
    X(WM_KAV_HOSTRESOLVED, Code, Code, Posted)                /* look-up handle, packed result */      \
    X(WM_KAV_SERVRESOLVED, Code, Code, Posted)                /* look-up handle, packed result */      \
    X(WM_KAV_BUILDMIME, Pointer<ItemCursor>, Pointer<char>, Sent) /* the mail, the path buffer */      \
    X(WM_KAV_RASHANGUPDONE, Code, Unused, Posted)             /* the connection */                     \
    X(WM_KAV_PLACECHANGED, UniqueId, Unused, Either)          /* the place */                          \
    X(WM_KAV_RECORDUPDATE, Pointer<const char>, Pointer<MaintenanceEntry>, Sent) /* key, owned entry */ \
    X(WM_KAV_RECORDADD, Pointer<const char>, Pointer<MaintenanceEntry>, Sent)    /* key, owned entry */ \
    X(WM_KAV_RECORDFIND2, Pointer<const char>, Pointer<int32_t>, Sent)           /* key, position */    \
    X(WM_KAV_RECORDFIND1, Pointer<const char>, Pointer<int32_t>, Sent)           /* key, position */    \
    X(WM_KAV_RECORDPASSWORD, Pointer<const char>, Pointer<std::string>, Sent)    /* key, its copy */    \
    /* The shell's own. */                                                                             \
    X(WM_KAV_ITEMRENAMED, Index, UniqueId, Posted)            /* entry index, its list's owner */      \
    X(WM_KAV_ITEMSTATE, Index, UniqueId, Posted)                                                       \
    X(WM_KAV_ITEMEDITED, Index, UniqueId, Posted)                                                      \
    X(WM_KAV_ITEMRESERVED, Index, UniqueId, Posted)                                                    \
    X(WM_KAV_LISTITEMEDITED, Index, UniqueId, Posted)                                                  \
    X(WM_KAV_PLACELOADED, Pointer<CItem>, Unused, Sent)       /* the place record */                   \
    X(WM_KAV_CLOSEVIEW, Unused, Unused, Posted)                                                        \
    X(WM_KAV_SELECTPLACE, Index, Index, Posted)               /* place index, entry index */           \
    X(WM_KAV_KEEPSHEET, Unused, Unused, Sent)                                                          \
    /* Workers to the page or dialog that started them. */                                             \
    X(WM_KAV_WORKDONE, Code, Code, Posted)                    /* result, second result */              \
    X(WM_KAV_WORKPROGRESS, Code, Code, Sent)                  /* bar (0 main, 1 second), percent */    \
    X(WM_KAV_UISERVICE, Unused, Pointer<const MessageBoxRequest>, Sent)                                \
    X(WM_KAV_UICALL, Unused, Pointer<const std::function<void()>>, Sent)

// The contract of one message; a message without a row has none, and its
// helpers do not compile.
template <uint32_t Id>
struct MessageContract;

#define VELUMIN_MESSAGE_CONTRACT(message, W_, L_, how)          \
    template <>                                                 \
    struct MessageContract<message> {                           \
        using W = W_;                                           \
        using L = L_;                                           \
        static constexpr Delivery delivery = Delivery::how;     \
    };
VELUMIN_MESSAGE_TABLE(VELUMIN_MESSAGE_CONTRACT)
#undef VELUMIN_MESSAGE_CONTRACT

// One row as data, for the checks of the table itself.
struct MessageRow {
    uint32_t id;
    const char* name;
    Carried w;
    Carried l;
    Delivery delivery;
};
#define VELUMIN_MESSAGE_ROW(message, W_, L_, how) \
    MessageRow{message, #message, Carry<W_>::kind, Carry<L_>::kind, Delivery::how},
inline constexpr MessageRow kMessageRows[] = {VELUMIN_MESSAGE_TABLE(VELUMIN_MESSAGE_ROW)};
#undef VELUMIN_MESSAGE_ROW

template <uint32_t Id>
using MessageW = typename MessageContract<Id>::W;
template <uint32_t Id>
using MessageL = typename MessageContract<Id>::L;

template <uint32_t Id>
WPARAM PackW(MessageW<Id> w)
{
    return static_cast<WPARAM>(Carry<MessageW<Id>>::Pack(w));
}
template <uint32_t Id>
LPARAM PackL(MessageL<Id> l)
{
    return Carry<MessageL<Id>>::Pack(l);
}
template <uint32_t Id>
MessageW<Id> ReadW(WPARAM wParam)
{
    return Carry<MessageW<Id>>::Read(static_cast<intptr_t>(wParam));
}
template <uint32_t Id>
MessageL<Id> ReadL(LPARAM lParam)
{
    return Carry<MessageL<Id>>::Read(lParam);
}

template <uint32_t Id>
constexpr bool MayPost()
{
    using C = MessageContract<Id>;
    return C::delivery != Delivery::Sent && Carry<typename C::W>::kind != Carried::Pointer &&
           Carry<typename C::L>::kind != Carried::Pointer;
}
template <uint32_t Id>
constexpr bool MaySend()
{
    return MessageContract<Id>::delivery != Delivery::Posted;
}

// To the main window, from any thread (see CVeluminApp::PostToMainWnd).
template <uint32_t Id>
bool PostToMain(MessageW<Id> w = {}, MessageL<Id> l = {})
{
    static_assert(MayPost<Id>(), "this message is sent, or carries a pointer: send it");
    return GetApp().PostToMainWnd(Id, PackW<Id>(w), PackL<Id>(l));
}
template <uint32_t Id>
LRESULT SendToMain(MessageW<Id> w = {}, MessageL<Id> l = {})
{
    static_assert(MaySend<Id>(), "this message is posted");
    return GetApp().SendToMainWnd(Id, PackW<Id>(w), PackL<Id>(l));
}
// To one receiver.
template <uint32_t Id>
bool PostTo(CWnd& wnd, MessageW<Id> w = {}, MessageL<Id> l = {})
{
    static_assert(MayPost<Id>(), "this message is sent, or carries a pointer: send it");
    return wnd.PostMessage(Id, PackW<Id>(w), PackL<Id>(l));
}
template <uint32_t Id>
LRESULT SendTo(CWnd& wnd, MessageW<Id> w = {}, MessageL<Id> l = {})
{
    static_assert(MaySend<Id>(), "this message is posted");
    return wnd.SendMessage(Id, PackW<Id>(w), PackL<Id>(l));
}
