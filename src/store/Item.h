#pragma once
// The one record type of the store: every node of the place tree and every entry of
// a place's list. Items are linked into a tree by indexes of the array that holds
// them (-1 for none).

#include "framework/Archive.h"
#include "platform/FileTime.h"
#include "store/ItemKinds.h"
#include "store/ItemString.h"

#include <cstdint>
#include <string>
#include <string_view>

class CItem : public CObject {
public:
    static const CRuntimeClass classCItem;
    static CObject* CreateObject();

    CItem();
    // The constructor the array inserts with; every field it does not take gets
    // its default.
    CItem(int32_t parent, int32_t prev, int32_t number, int32_t offset, const char* code,
          const char* title, int32_t kind, int32_t nNew, FileTime time, const char* id,
          const char* name, int32_t ref, int32_t value, uint32_t uid);
    // Masked copy: the fields whose bits are in the mask come from src, the others
    // get their defaults.
    CItem(const CItem& src, uint32_t mask);
    CItem(const CItem&) = default;
    CItem& operator=(const CItem&) = default;

    const CRuntimeClass* GetRuntimeClass() const override { return &classCItem; }
    // Stores the current form; loads the current or the older form. A truncated or
    // damaged record throws CArchiveException.
    void Serialize(CArchive& ar) override;
    // Reads past a record of the current form that starts at the archive's
    // position, with every check its load makes, and gives its four links
    // (parent, next, previous, child); false, with nothing read, for a record of
    // the older form.
    static bool SkipCurrentRecord(CArchive& ar, int32_t (&links)[4]);

    void AssignMasked(const CItem& src, uint32_t mask);
    bool CompareMasked(const CItem& other, uint32_t mask) const;

    // When the flag bits under the mask differ from the value, replaces them.
    void SetFlags(uint32_t value, uint32_t mask);
    // After the item at `removed` left the array: links above it go down by one.
    void AdjustIndexes(int32_t removed);
    // A place never reads back further than n messages before its latest number.
    void RaiseReadFloor(int32_t n);

    std::string GetPath() const { return m_strPath; }
    std::string GetText() const { return m_strText; }
    // "kavex:HP/<code>" for a home party, "kavex:<path>" otherwise; empty while no
    // document is open.
    std::string GetLinkText() const;

    // Bounded copies into the fixed fields (the cut never splits a double-byte
    // character).
    void SetCode(const char* s);
    void SetTitle(const char* s);
    void SetID(const char* s);
    void SetName(const char* s);

    bool IsReservationKind() const;
    bool IsUnsentKind() const;
    bool IsMessagePlace() const;

    // 0 or the code of the first field that is out of range (200-221).
    int Validate() const;
    // For entries of a list: 0, 400 (not an entry kind) or 611 (comments on a later
    // message).
    int CheckEntryKind() const;
    // For nodes of the place tree: 0, 300 (not a place kind) or 301 (a malformed root).
    int CheckPlaceKind() const;

    int32_t m_nParent = -1;
    int32_t m_nNext = -1;
    int32_t m_nPrev = -1;
    int32_t m_nChild = -1;
    int32_t m_nNumber = 0;
    int32_t m_nOffset = 0;
    int32_t m_nLength = 0;  // -1 only in old data, repaired when the list loads
    int32_t m_nNew = 0;
    int32_t m_nKind = 0;
    int32_t m_nReserve = -1;
    int32_t m_nRef = 0;
    int32_t m_nValue = 0;
    int32_t m_nTemplate = 0;
    uint32_t m_dwFlags = 0;
    int32_t m_nRef2 = 0;
    // Beside the other words rather than between the strings: no padding on
    // either side, which takes an item of a 100,000-entry list down a size class.
    int32_t m_nPatrol = 0;
    FileTime m_ftTime = 0;
    FileTime m_ftTime2 = 0;
    char m_szCode[13] = {};
    char m_szTitle[64] = {};
    char m_szID[9] = {};
    char m_szName[40] = {};
    ItemString m_strText;
    ItemString m_strPath;
    uint32_t m_nUID = 0;
    int32_t m_nExtra = 0;
    int32_t m_nExtra2 = 0;
    int32_t m_nDeleteRule = 0;

private:
    void Store(CArchive& ar) const;
    void Load(CArchive& ar);
    void LoadCurrentForm(CArchive& ar);
    void LoadOlderForm(CArchive& ar, uint32_t wordCount);
};

// Copies at most max bytes of src into a field of max+1 bytes and terminates it;
// a double-byte character that would be cut in half is left out whole.
void CopyFieldBounded(char* dest, size_t max, const char* src);
// The same from bytes that need not end in a NUL (a NUL among them ends the text).
void CopyFieldBounded(char* dest, size_t max, std::string_view src);
template <size_t N>
void CopyField(char (&dest)[N], const char* src)
{
    CopyFieldBounded(dest, N - 1, src);
}
template <size_t N>
void CopyField(char (&dest)[N], std::string_view src)
{
    CopyFieldBounded(dest, N - 1, src);
}
