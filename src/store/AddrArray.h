#pragma once
// The member's address book: a small tree of folders and addresses linked by
// array index, with index 0 the root folder. Names are made unique in the book
// whenever an entry is added, since mail recipients are written by name.

#include "framework/Serial.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CAddr : public CObject {
    DECLARE_SERIAL_CLASS(CAddr)
public:
    enum Kind : int32_t { ADDRESS = 0, FOLDER = 1 };

    CAddr() = default;
    CAddr(int32_t parent, int32_t previous, int32_t kind, int32_t spare, std::string address, std::string name,
          std::string company, std::string department, std::string memo);

    // Version 1, six links and values, five strings; a reader takes what the
    // counts hold, skips what it does not know and keeps the rest at its default.
    void Serialize(CArchive& ar) override;

    int32_t m_nParent = -1;
    int32_t m_nNext = -1;
    int32_t m_nPrev = -1;
    int32_t m_nChild = -1;
    int32_t m_nKind = ADDRESS;
    int32_t m_nSpare = 0;  // kept as read
    std::string m_strAddress;
    std::string m_strName;
    std::string m_strCompany;
    std::string m_strDepartment;
    std::string m_strMemo;
};

class CAddrArray : public CObject {
    DECLARE_SERIAL_CLASS(CAddrArray)
public:
    // The object array of entries. A book read with links that do not hold
    // together (out of the book, unanswered, in a loop) is relinked flat under
    // its first entry, so that no walk goes astray and no address is lost.
    void Serialize(CArchive& ar) override;

    int32_t GetCount() const { return static_cast<int32_t>(m_entries.size()); }
    const CAddr* GetAt(int32_t index) const;
    CAddr* GetAt(int32_t index);

    // -1 stands for "no entry"; for -1 the first child is the root (when there is one).
    int32_t GetFirstChild(int32_t index) const;
    int32_t GetFirstFolder(int32_t index) const;
    int32_t GetNextSibling(int32_t index) const;
    int32_t GetLastChild(int32_t index) const;
    int32_t GetNextAddress(int32_t index) const;
    int32_t GetPrevAddress(int32_t index) const;
    int32_t GetKind(int32_t index) const;
    int32_t FindByName(const std::string& name) const;

    // Appends the entry as the last child of parent, its name made unique
    // ("%s~%d" with 1, 2, ... until no entry holds it); the new index.
    int32_t AddEntry(int32_t parent, int32_t kind, int32_t spare, const std::string& address, const std::string& name,
                     const std::string& company = {}, const std::string& department = {},
                     const std::string& memo = {});
    // The fields of an address to be added.
    struct AddressFields {
        std::string address, name, company, department, memo;
    };
    // The addresses appended in order as the last children of parent, each name
    // made unique as AddEntry makes it, in time linear in the book and the list
    // (an import of thousands of equal names must not search the book for each
    // candidate).
    void AddAddresses(int32_t parent, const std::vector<AddressFields>& list);
    // The root folder "ｱﾄﾞﾚｽ帳" of a new book; its index.
    int32_t AddRoot();
    // Unlinks and deletes one entry; links above it move down by one. A folder's
    // children are not removed with it.
    void RemoveEntry(int32_t index);
    // The names of the addresses at or below the index, "," between them.
    void CollectNames(int32_t index, std::string& list) const;
    void RemoveAll() { m_entries.clear(); }

    // 0 when every link lies inside the book, is answered by its back link and
    // no walk loops; else the link check's code (100-107) of the first fault.
    int CheckLinks() const;

private:
    std::string UniqueName(const std::string& name) const;
    bool IsIndex(int32_t i) const { return i >= 0 && i < GetCount(); }
    void CollectNames(int32_t index, std::string& list, size_t& steps) const;
    // A book whose links do not hold together keeps every entry: the first is
    // made the root folder and all others its children in array order.
    void Relink();

    std::vector<std::unique_ptr<CAddr>> m_entries;
};
