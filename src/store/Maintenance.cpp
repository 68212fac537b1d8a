/*
 * Moves the maintenance lists and records to and from the archive. The serializing routines handle
 * both directions, so their storing and loading halves must keep the same fields in the same
 * order. Loading replaces what the object held, and secret texts pass through scrambled blocks of
 * a fixed size. Element counts are read with the least size an element can take.
 */
#include "store/Maintenance.h"

#include "framework/Serial.h"
#include "platform/Cp932.h"

namespace {

// Cuts a Shift-JIS text to at most n bytes without splitting a character.
std::string CutText(std::string s, size_t n)
{
    s.resize(Cp932FitLength(s, n));
    return s;
}

void SerializeEntries(CArchive& ar, MaintenanceEntryArray& entries)
{
    if (ar.IsStoring()) {
        ar.WriteUInt32(static_cast<uint32_t>(entries.size()));
        for (const auto& e : entries) {
            ar.WriteInt32(e->m_nValue);
            ar.WriteString(e->m_szID);
            ar.WriteString(e->m_szName);
            ar.WriteUInt64(e->m_ftTime);
        }
        return;
    }
    // An entry is at least a value, two empty strings and a time.
    const uint32_t n = ReadGroupCount(ar, 4 + 1 + 1 + 8);
    entries.clear();
    entries.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        auto e = std::make_unique<MaintenanceEntry>();
        e->m_nValue = ar.ReadInt32();
        // Storing writes the ID and name at full length; loading cuts them to 8 and 18 bytes.
        e->m_szID = CutText(ar.ReadString(), MAINT_ID_MAX);
        e->m_szName = CutText(ar.ReadString(), MAINT_NAME_MAX);
        e->m_ftTime = ar.ReadUInt64();
        entries.push_back(std::move(e));
    }
}

void SerializeTexts(CArchive& ar, std::vector<std::string>& texts)
{
    if (ar.IsStoring()) {
        ar.WriteUInt32(static_cast<uint32_t>(texts.size()));
        for (const auto& t : texts)
            ar.WriteString(t);
        return;
    }
    const uint32_t n = ReadGroupCount(ar, 1);
    texts.clear();
    texts.reserve(n);
    for (uint32_t i = 0; i < n; ++i)
        texts.push_back(ar.ReadString());
}

// A block that cannot be unscrambled gives an empty text instead of ending the load.
void SerializeSecret(CArchive& ar, std::string& text, const FieldKey& key)
{
    if (ar.IsStoring())
        WriteScrambledField(ar, text, key);
    else
        text = ReadScrambledField(ar, key, MAINT_PASSWORD_MAX).value_or("");  // unreadable: set again
}

}  // namespace

void WriteScrambledField(CArchive& ar, const std::string& text, const FieldKey& key)
{
    // Text past 24 bytes is dropped here, before it is scrambled.
    const ScrambledBlock block = ScrambleField(CutText(text, MAINT_PASSWORD_MAX), key);
    ar.WriteBytes(block.data(), block.size());
}

std::optional<std::string> ReadScrambledField(CArchive& ar, const FieldKey& key, size_t maxLength)
{
    ScrambledBlock block;
    // The whole block is read before it is checked, so the archive stands at the next field even
    // when no text is returned.
    ar.ReadBytes(block.data(), block.size());
    const std::optional<std::string> text = UnscrambleField(block, key);
    if (!text)
        return std::nullopt;
    return CutText(*text, maxLength);
}

void MaintenanceLists::FreeArrays()
{
    m_arrApplicants.clear();
    m_arrRefused.clear();
    m_arrHeldIDs.clear();
}

void MaintenanceLists::Serialize(CArchive& ar)
{
    SerializeEntries(ar, m_arrApplicants);
    SerializeEntries(ar, m_arrRefused);
    SerializeTexts(ar, m_arrHeldIDs);
}

// Assigning a fresh object also clears the inherited lists, which frees their entries.
void OwnPatioMaintenance::Reset()
{
    *this = OwnPatioMaintenance();
}

void OwnPatioMaintenance::Serialize(CArchive& ar, const FieldKey& key)
{
    SerializeSecret(ar, m_szPassword, key);
    SerializeSecret(ar, m_szNewPassword, key);
    SerializeSecret(ar, m_szNewUserPassword, key);
    if (ar.IsStoring()) {
        ar.WriteInt32(m_nModeChange);
        ar.WriteInt32(m_bApproveExisting);
        ar.WriteInt32(m_nAssistant);
    } else {
        m_nModeChange = ar.ReadInt32();
        m_bApproveExisting = ar.ReadInt32();
        m_nAssistant = ar.ReadInt32();
    }
    // The base is named because this class's own Serialize, with its key argument, hides the one
    // that takes only the archive.
    MaintenanceLists::Serialize(ar);
}

// The map keeps ownership: the pointer holds until the record is removed or the map is cleared or
// loaded again.
MaintenanceRecord* CMaintenanceMap::Lookup(const std::string& key) const
{
    auto it = m_map.find(key);
    return it == m_map.end() ? nullptr : it->second.get();
}

MaintenanceRecord& CMaintenanceMap::Add(const std::string& key)
{
    // A new key first gets a null slot, which is filled at once; an existing record is returned
    // with its contents.
    auto& slot = m_map[key];
    if (!slot)
        slot = std::make_unique<MaintenanceRecord>();
    return *slot;
}

bool CMaintenanceMap::Remove(const std::string& key)
{
    return m_map.erase(key) > 0;
}

// A record with an empty name, 96-byte blocks and empty lists takes 1 + 2 * 96 + 4 + 12 = 209
// bytes, the least size given to ReadGroupCount.
void CMaintenanceMap::Serialize(CArchive& ar, const FieldKey& key)
{
    if (ar.IsStoring()) {
        ar.WriteUInt32(static_cast<uint32_t>(m_map.size()));
        for (auto& [name, record] : m_map) {
            ar.WriteString(name);
            SerializeSecret(ar, record->m_szPassword, key);
            SerializeSecret(ar, record->m_szNewPassword, key);
            ar.WriteInt32(record->m_nApprovalMode);
            record->MaintenanceLists::Serialize(ar);
        }
        return;
    }
    // A record is at least a key, two blocks, a mode and three empty lists.
    const uint32_t n = ReadGroupCount(ar, 1 + 2 * SCRAMBLED_FIELD_SIZE + 4 + 12);
    m_map.clear();
    for (uint32_t i = 0; i < n; ++i) {
        const std::string name = ar.ReadString();
        auto record = std::make_unique<MaintenanceRecord>();
        SerializeSecret(ar, record->m_szPassword, key);
        SerializeSecret(ar, record->m_szNewPassword, key);
        record->m_nApprovalMode = ar.ReadInt32();
        record->MaintenanceLists::Serialize(ar);
        // A name that comes twice in the archive keeps its later record.
        m_map[name] = std::move(record);
    }
}
