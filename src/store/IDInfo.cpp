/*
 * Saves and loads an id, a name and a note as one record, and registers the class during static
 * initialisation. Loading must read the groups in the order storing writes them.
 */
#include "store/IDInfo.h"

#include "framework/Serial.h"
#include "store/Item.h"

namespace {
constexpr uint32_t IDINFO_VERSION = 1;
constexpr uint32_t IDINFO_STRINGS = 3;
}  // namespace

const CRuntimeClass CIDInfo::classCIDInfo = {"CIDInfo", 1, &CIDInfo::CreateObject};

CObject* CIDInfo::CreateObject()
{
    return new CIDInfo;
}

namespace {
const bool g_idInfoRegistered = (CRuntimeClass::Register(&CIDInfo::classCIDInfo), true);
}

CIDInfo::CIDInfo(const char* id, const char* name, const std::string& note) : m_strNote(note)
{
    // Keeps at most 16 bytes of id and 75 of name, plus the NUL; null gives an empty field.
    CopyField(m_szID, id);
    CopyField(m_szName, name);
}

void CIDInfo::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteUInt32(IDINFO_VERSION);
        ar.WriteUInt32(0);
        ar.WriteUInt32(IDINFO_STRINGS);
        ar.WriteString(m_szID);
        ar.WriteString(m_szName);
        ar.WriteString(m_strNote);
        ar.WriteUInt32(0);
        return;
    }
    ar.ReadUInt32();  // version
    ReadWordGroup(ar, {});  // no word is ours yet
    const uint32_t strings = ar.ReadUInt32();
    CopyField(m_szID, ar.ReadString().c_str());
    CopyField(m_szName, ar.ReadString().c_str());
    m_strNote = ar.ReadString();
    // Three strings are read whatever the count says; a count of 5 leaves 5 - 3 = 2 to drop.
    if (strings > IDINFO_STRINGS) {
        // Each string takes at least its length byte, so a damaged count is refused before the
        // loop.
        if (strings - IDINFO_STRINGS > ar.Remaining())
            throw CArchiveException("id info: string count larger than the record");
        for (uint32_t i = IDINFO_STRINGS; i < strings; ++i)
            ar.ReadString();
    }
    ar.ReadUInt32();
}
