#pragma once
// Minimal stand-ins for the classes that the member's document holds but that
// are built elsewhere later. Each carries only what the document itself needs
// now (construction, emptying, the few calls the document makes), so the
// document's layout is fixed and the real classes replace these one by one.

#include "framework/Serial.h"
#include "store/ShellServices.h"

#include <array>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A record of the stand-ins' stored form: a counted group of strings, a
// counted group of values and a zero word. Every string and value read is kept
// and written back, so a file written by the real classes later is carried
// unchanged through this version.
struct CountedGroups {
    std::vector<std::string> m_strings;
    std::vector<uint32_t> m_values;
    void Serialize(CArchive& ar);
    bool operator==(const CountedGroups&) const = default;
};

// TODO(mail text: mail-assistant rules): the receive rule with its conditions,
// Match() and its own archive form; replaces this stand-in, which keeps the
// record's groups and reads the enabled switch and the destination folder from
// its first two values.
class CAssist : public CObject {
    DECLARE_SERIAL_CLASS(CAssist)
public:
    void Serialize(CArchive& ar) override;
    int32_t m_bEnabled = 0;
    int32_t m_nFolder = 0;  // m_nRef2 of the destination mail folder; 0 none
    CountedGroups m_groups;
};

// TODO(mail text: mail-assistant rules): the send rule; replaces this stand-in.
class CAssistSend : public CObject {
    DECLARE_SERIAL_CLASS(CAssistSend)
public:
    void Serialize(CArchive& ar) override;
    int32_t m_bEnabled = 0;
    int32_t m_nFolder = 0;
    CountedGroups m_groups;
};

// TODO(mail text: address book): the tree of folders and addresses with its
// own archive form; replaces this stand-in, which keeps parents, titles, user
// IDs and notes and stores them as: DWORD count; per entry DWORD parent, the
// title, the user ID and the note; DWORD 0.
class CAddrArray {
public:
    struct Entry {
        int32_t m_nParent = -1;
        std::string m_strTitle;
        std::string m_strUserID;
        std::string m_strNote;
        bool operator==(const Entry&) const = default;
    };
    // Adds an entry as the last child of parent (-1 for a root); its index.
    int32_t AddEntry(int32_t parent, std::string title, std::string userID = {}, std::string note = {})
    {
        m_entries.push_back({parent, std::move(title), std::move(userID), std::move(note)});
        return static_cast<int32_t>(m_entries.size()) - 1;
    }
    int32_t GetCount() const { return static_cast<int32_t>(m_entries.size()); }
    const Entry* GetAt(int32_t index) const
    {
        return index >= 0 && index < GetCount() ? &m_entries[static_cast<size_t>(index)] : nullptr;
    }
    void RemoveAll() { m_entries.clear(); }
    // A parent outside the entries read before an entry becomes -1.
    void Serialize(CArchive& ar);

private:
    std::vector<Entry> m_entries;
};

// TODO(mail text: composed-text document): the composed text with undo, redo
// and its own file form. The stand-in remembers its file and reads its bytes;
// a missing file is an empty text, as for the real one.
class CComDoc {
public:
    explicit CComDoc(std::string path) : m_strPath(std::move(path)) {}
    // Reads the file; a missing or unreadable file leaves the text empty.
    void Open();
    const std::string& GetPath() const { return m_strPath; }
    const std::string& GetText() const { return m_strText; }

private:
    std::string m_strPath;
    std::string m_strText;
};

inline constexpr size_t FRAME_PLACEMENT_BYTES = 44;
inline constexpr int BROWSER_STATE_COUNT = 27;

// The record of one open window: the shell reopens its windows from these at
// the next start and makes them from its open windows when the document is
// saved (CKavDoc::m_frameStateSource).
struct FrameState {
    int32_t m_nKind = 0;  // 1 browser, 2 terminal, 3 event log
    std::array<uint8_t, FRAME_PLACEMENT_BYTES> m_placement{};  // the WINDOWPLACEMENT record
    // For a browser the browser-state values by field number: index 0 is field 1.
    std::array<int32_t, BROWSER_STATE_COUNT> m_nBrowserState{};
    bool operator==(const FrameState&) const = default;
};

// TODO(shell: accelerator table): the shell builds its shortcut table from the
// member's entries; until then the "handle" is a copy of the entries.
struct AccelTable {
    std::vector<AccelEntry> m_entries;
};
