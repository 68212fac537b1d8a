#pragma once
// Minimal stand-ins for the classes that the member's document holds but that
// are built elsewhere later. Each carries only what the document itself needs
// now (construction, emptying, the few calls the document makes), so the
// document's layout is fixed and the real classes replace these one by one.

#include "store/ShellServices.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// TODO(mail text: mail-assistant rules): the receive rule with its conditions,
// Match() and its archive form; replaces this stand-in.
struct CAssist {
    int32_t m_bEnabled = 0;
    int32_t m_nFolder = 0;  // m_nRef2 of the destination mail folder; 0 none
};

// TODO(mail text: mail-assistant rules): the send rule; replaces this stand-in.
struct CAssistSend {
    int32_t m_bEnabled = 0;
    int32_t m_nFolder = 0;
};

// TODO(mail text: address book): the tree of folders and addresses with its
// archive form; replaces this stand-in, which keeps only titles and parents.
class CAddrArray {
public:
    struct Entry {
        int32_t m_nParent = -1;
        std::string m_strTitle;
        std::string m_strUserID;
    };
    // Adds an entry as the last child of parent (-1 for a root); its index.
    int32_t AddEntry(int32_t parent, std::string title, std::string userID = {})
    {
        m_entries.push_back({parent, std::move(title), std::move(userID)});
        return static_cast<int32_t>(m_entries.size()) - 1;
    }
    int32_t GetCount() const { return static_cast<int32_t>(m_entries.size()); }
    const Entry* GetAt(int32_t index) const
    {
        return index >= 0 && index < GetCount() ? &m_entries[static_cast<size_t>(index)] : nullptr;
    }
    void RemoveAll() { m_entries.clear(); }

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

// TODO(shell: frame states): the window kind, the placement and, for a browser
// window, the browser state that the document file keeps per window.
struct FrameState {
    int32_t m_nKind = 0;  // 1 browser, 2 terminal, 3 event log
};

// TODO(shell: accelerator table): the shell builds its shortcut table from the
// member's entries; until then the "handle" is a copy of the entries.
struct AccelTable {
    std::vector<AccelEntry> m_entries;
};
