/*
 * Keeps the address book as a flat array of entries that name each other by array index, and
 * loads, edits and walks it. A link of -1 means none, and next and previous links must answer each
 * other. AddEntry and AddAddresses append at the end of the array and hook the new index in, while
 * RemoveEntry closes the gap and shifts the links above it. The walks go through GetAt and
 * IsIndex, so a link outside the book ends them. After a load CheckLinks tests the whole book, and
 * Relink flattens one that fails.
 */
#include "store/AddrArray.h"

#include "platform/Codepage.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>

IMPLEMENT_SERIAL_CLASS(CAddr, 1)
IMPLEMENT_SERIAL_CLASS(CAddrArray, 1)

namespace {

constexpr uint32_t ADDR_VERSION = 1;
// These two must equal the lengths of the arrays words and strings in CAddr::Serialize.
constexpr uint32_t ADDR_WORDS = 6;
constexpr uint32_t ADDR_STRINGS = 5;

}  // namespace

CAddr::CAddr(int32_t parent, int32_t previous, int32_t kind, int32_t spare, std::string address, std::string name,
             std::string company, std::string department, std::string memo)
    : m_nParent(parent),
      m_nPrev(previous),
      m_nKind(kind),
      m_nSpare(spare),
      m_strAddress(std::move(address)),
      m_strName(std::move(name)),
      m_strCompany(std::move(company)),
      m_strDepartment(std::move(department)),
      m_strMemo(std::move(memo))
{
}

void CAddr::Serialize(CArchive& ar)
{
    // The order of both arrays is the stored order, so changing it would make stored books read
    // wrongly. The signed links travel as unsigned words: -1 goes out as 0xFFFFFFFF and comes back
    // as -1.
    uint32_t* const words[] = {reinterpret_cast<uint32_t*>(&m_nParent), reinterpret_cast<uint32_t*>(&m_nNext),
                               reinterpret_cast<uint32_t*>(&m_nPrev),   reinterpret_cast<uint32_t*>(&m_nChild),
                               reinterpret_cast<uint32_t*>(&m_nKind),   reinterpret_cast<uint32_t*>(&m_nSpare)};
    std::string* const strings[] = {&m_strAddress, &m_strName, &m_strCompany, &m_strDepartment, &m_strMemo};
    if (ar.IsStoring()) {
        ar.WriteUInt32(ADDR_VERSION);
        WriteCountedGroups(ar, words, strings);
        return;
    }
    ar.ReadUInt32();  // the version is taken as it stands
    // Six words and five strings are read whatever the counts say, as they
    // always were; further ones are skipped.
    ReadWordGroup(ar, words, ADDR_WORDS);
    ReadStringGroup(ar, strings, ADDR_STRINGS);
}

// ---- The array

const CAddr* CAddrArray::GetAt(int32_t index) const
{
    return IsIndex(index) ? m_entries[static_cast<size_t>(index)].get() : nullptr;
}

CAddr* CAddrArray::GetAt(int32_t index)
{
    return IsIndex(index) ? m_entries[static_cast<size_t>(index)].get() : nullptr;
}

int32_t CAddrArray::GetFirstChild(int32_t index) const
{
    if (index == -1)
        return m_entries.empty() ? -1 : 0;
    const CAddr* e = GetAt(index);
    // A link outside the book counts as none, so callers need to test only for -1.
    return e != nullptr && IsIndex(e->m_nChild) ? e->m_nChild : -1;
}

int32_t CAddrArray::GetNextSibling(int32_t index) const
{
    const CAddr* e = GetAt(index);
    return e != nullptr && IsIndex(e->m_nNext) ? e->m_nNext : -1;
}

int32_t CAddrArray::GetKind(int32_t index) const
{
    const CAddr* e = GetAt(index);
    return e != nullptr ? e->m_nKind : -1;
}

// The walks below take at most as many steps as there are entries, so a book
// changed into a loop after its load check still ends them.
int32_t CAddrArray::GetFirstFolder(int32_t index) const
{
    size_t steps = 0;
    for (int32_t i = GetFirstChild(index); i != -1 && steps++ < m_entries.size(); i = GetNextSibling(i))
        if (GetKind(i) == CAddr::FOLDER)
            return i;
    return -1;
}

int32_t CAddrArray::GetLastChild(int32_t index) const
{
    // Without children this is already -1, the loop does not run and -1 is returned.
    int32_t last = GetFirstChild(index);
    size_t steps = 0;
    for (int32_t i = last; i != -1 && steps++ < m_entries.size(); i = GetNextSibling(i))
        last = i;
    return last;
}

int32_t CAddrArray::GetNextAddress(int32_t index) const
{
    size_t steps = 0;
    // The search starts at the sibling after index and passes over folders.
    for (int32_t i = GetNextSibling(index); i != -1 && steps++ < m_entries.size(); i = GetNextSibling(i))
        if (GetKind(i) == CAddr::ADDRESS)
            return i;
    return -1;
}

int32_t CAddrArray::GetPrevAddress(int32_t index) const
{
    auto prev = [&](int32_t i) {
        const CAddr* e = GetAt(i);
        return e != nullptr && IsIndex(e->m_nPrev) ? e->m_nPrev : -1;
    };
    size_t steps = 0;
    for (int32_t i = prev(index); i != -1 && steps++ < m_entries.size(); i = prev(i))
        if (GetKind(i) == CAddr::ADDRESS)
            return i;
    return -1;
}

int32_t CAddrArray::FindByName(const std::string& name) const
{
    // Folders are compared too, so a folder's name is taken for an address as well. Among equal
    // names the lowest index wins.
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i]->m_strName == name)
            return static_cast<int32_t>(i);
    return -1;
}

std::string CAddrArray::UniqueName(const std::string& name) const
{
    if (FindByName(name) == -1)
        return name;
    // Each entry blocks at most one candidate, so this ends within count + 1 tries.
    for (size_t n = 1;; ++n) {
        // With "A" and "A~1" in the book, a new "A" tries "A~1", finds it taken and becomes "A~2".
        std::string candidate = name + "~" + std::to_string(n);
        if (FindByName(candidate) == -1)
            return candidate;
    }
}

int32_t CAddrArray::AddEntry(int32_t parent, int32_t kind, int32_t spare, const std::string& address,
                             const std::string& name, const std::string& company, const std::string& department,
                             const std::string& memo)
{
    // The count before the append is the index the new entry will get. Its neighbour or parent is
    // pointed at it first, and GetLastChild has to run before that, while the chain still ends at
    // the old last child.
    const int32_t index = GetCount();
    int32_t previous = -1;
    if (CAddr* p = GetAt(parent)) {
        previous = GetLastChild(parent);
        if (previous != -1)
            m_entries[static_cast<size_t>(previous)]->m_nNext = index;
        else
            p->m_nChild = index;
    } else {
        // A parent outside the book gives an entry without parent or siblings. AddRoot relies on
        // this; CheckLinks accepts such an entry only at index 0.
        parent = -1;
    }
    m_entries.push_back(std::make_unique<CAddr>(parent, previous, kind, spare, address, UniqueName(name), company,
                                                department, memo));
    return index;
}

void CAddrArray::AddAddresses(int32_t parent, const std::vector<AddressFields>& list)
{
    // Holds the names of the book, folders included, and then each name given out, so two equal
    // names in the list cannot both be kept. One insert both tests a name and takes it.
    std::unordered_set<std::string> taken;
    for (const auto& e : m_entries)
        taken.insert(e->m_strName);
    // The names only grow in number here, so the lowest free suffix of a name
    // never goes down: each search goes on where the last one ended.
    std::unordered_map<std::string, size_t> nextSuffix;
    auto unique = [&](const std::string& name) {
        if (taken.insert(name).second)
            return name;
        // With "A" in the book, three more "A" become "A~1", "A~2" and "A~3", and the counter is
        // left at 4 for the next one.
        size_t& n = nextSuffix.try_emplace(name, 1).first->second;
        for (;; ++n) {
            std::string candidate = name + "~" + std::to_string(n);
            if (taken.insert(candidate).second) {
                ++n;
                return candidate;
            }
        }
    };
    int32_t previous = -1;
    // The last child is looked up once and previous is carried along in the loop, since a new walk
    // for each address would cost quadratic time. p stays valid while the array grows, because the
    // vector holds pointers and the entries themselves do not move.
    CAddr* p = GetAt(parent);
    if (p != nullptr)
        previous = GetLastChild(parent);
    else
        parent = -1;
    for (const AddressFields& f : list) {
        const int32_t index = GetCount();
        if (previous != -1)
            m_entries[static_cast<size_t>(previous)]->m_nNext = index;
        else if (p != nullptr)
            p->m_nChild = index;
        m_entries.push_back(std::make_unique<CAddr>(parent, previous, CAddr::ADDRESS, 0, f.address, unique(f.name),
                                                    f.company, f.department, f.memo));
        // Without a parent previous stays -1, so the new entries are not chained to each other,
        // just as separate AddEntry calls would leave them.
        if (p != nullptr)
            previous = index;
    }
}

int32_t CAddrArray::AddRoot()
{
    // Only in an empty book does this entry get index 0, where GetFirstChild(-1) and CheckLinks
    // expect the root.
    return AddEntry(-1, CAddr::FOLDER, 0, {}, Utf8ToCp932("ｱﾄﾞﾚｽ帳"));
}

void CAddrArray::RemoveEntry(int32_t index)
{
    CAddr* e = GetAt(index);
    if (e == nullptr)
        return;
    // The neighbours are joined before the erase, while the links still fit the array. Removing 2
    // from the siblings 1, 2, 3 first makes 1 point to 3 and 3 back to 1; after the erase the old
    // 3 stands at 2, and the loop below lowers the link from 3 to 2.
    if (CAddr* prev = GetAt(e->m_nPrev))
        prev->m_nNext = e->m_nNext;
    if (CAddr* next = GetAt(e->m_nNext))
        next->m_nPrev = e->m_nPrev;
    // A parent names only its first child, so it changes only when that child goes; the next
    // sibling or -1 takes its place.
    if (CAddr* parent = GetAt(e->m_nParent); parent != nullptr && parent->m_nChild == index)
        parent->m_nChild = e->m_nNext;
    m_entries.erase(m_entries.begin() + index);
    for (auto& other : m_entries)
        for (int32_t* link : {&other->m_nParent, &other->m_nNext, &other->m_nPrev, &other->m_nChild})
            if (*link > index)
                --*link;
}

void CAddrArray::CollectNames(int32_t index, std::string& list) const
{
    size_t steps = 0;
    CollectNames(index, list, steps);
}

void CAddrArray::CollectNames(int32_t index, std::string& list, size_t& steps) const
{
    const CAddr* e = GetAt(index);
    // steps is shared by the whole recursion, so the limit holds for all levels together. Counted
    // per folder, it would not stop a loop of folders from calling itself without end.
    if (e == nullptr || steps++ > m_entries.size())
        return;
    if (e->m_nKind != CAddr::FOLDER) {
        // The comma depends on the list and not on the entry, so a caller may pass a list that
        // already holds names and have more added.
        if (!list.empty())
            list += ',';
        list += e->m_strName;
        return;
    }
    for (int32_t i = GetFirstChild(index); i != -1 && steps <= m_entries.size(); i = GetNextSibling(i))
        CollectNames(i, list, steps);
}

int CAddrArray::CheckLinks() const
{
    const int32_t count = GetCount();
    // Each link is tested against this range before it is followed, because the results of GetAt
    // are used below without a null check.
    auto outside = [&](int32_t link) { return link < -1 || link >= count; };
    for (int32_t i = 0; i < count; ++i) {
        const CAddr& e = *m_entries[static_cast<size_t>(i)];
        // The first entry must have no parent, and every other entry must have one.
        if (outside(e.m_nParent) || (e.m_nParent == -1) != (i == 0)) return 100;
        if (outside(e.m_nNext)) return 101;
        if (outside(e.m_nChild)) return 102;
        // Only the first child is checked from its parent. The test of the next link then demands
        // the same parent of each following sibling, which covers the rest of the chain.
        if (e.m_nChild != -1 && GetAt(e.m_nChild)->m_nParent != i) return 103;
        if (e.m_nNext != -1 && (GetAt(e.m_nNext)->m_nPrev != i || GetAt(e.m_nNext)->m_nParent != e.m_nParent))
            return 104;
        if (outside(e.m_nPrev) || (e.m_nPrev != -1 && GetAt(e.m_nPrev)->m_nNext != i)) return 105;
    }
    // With every link answered, the book is a tree when the walk from the root
    // reaches each entry once: a loop would be met again or never reached.
    std::vector<bool> reached(static_cast<size_t>(count), false);
    // A stack of its own keeps a long sibling chain from nesting one call for each entry.
    std::vector<int32_t> pending;
    if (count > 0)
        pending.push_back(0);
    int32_t seen = 0;
    while (!pending.empty()) {
        const int32_t i = pending.back();
        pending.pop_back();
        if (reached[static_cast<size_t>(i)])
            return 106;
        reached[static_cast<size_t>(i)] = true;
        ++seen;
        const CAddr& e = *m_entries[static_cast<size_t>(i)];
        for (int32_t link : {e.m_nNext, e.m_nChild})
            if (link != -1)
                pending.push_back(link);
    }
    // Two folders that are each other's parent and child pass the link tests above but are never
    // reached from the root, so seen stays below count. An empty book gives 0.
    return seen == count ? 0 : 103;
}

void CAddrArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        WriteObjectArray(ar, m_entries);
        return;
    }
    // Read into a local first, so that the old entries stay if the read throws.
    std::vector<std::unique_ptr<CAddr>> entries = ReadObjectArray<CAddr>(ar);
    m_entries = std::move(entries);
    if (CheckLinks() != 0)
        Relink();
}

// Four entries give a root with first child 1, then 1, 2 and 3 with previous links -1, 1, 2 and
// next links 2, 3, -1. Only the root's kind is set; another folder stays a folder but loses its
// children to the root.
void CAddrArray::Relink()
{
    if (m_entries.empty())
        return;
    CAddr& root = *m_entries[0];
    root.m_nParent = root.m_nNext = root.m_nPrev = -1;
    root.m_nKind = CAddr::FOLDER;
    root.m_nChild = m_entries.size() > 1 ? 1 : -1;
    const int32_t count = GetCount();
    for (int32_t i = 1; i < count; ++i) {
        CAddr& e = *m_entries[static_cast<size_t>(i)];
        e.m_nParent = 0;
        e.m_nChild = -1;
        e.m_nPrev = i > 1 ? i - 1 : -1;
        e.m_nNext = i + 1 < count ? i + 1 : -1;
    }
}
