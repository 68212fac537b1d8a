#pragma once
// Auto-delete rules: after how many days old entries of a place go to the trash
// or are deleted, and which entries are spared.

#include "store/IdArray.h"

#include <string>

// Bit 0 of the options: delete directly instead of moving to the trash.
inline constexpr uint32_t DELETE_DIRECTLY = 0x1;
inline constexpr int AUTO_DELETE_KIND_COUNT = 23;

class CDelete : public CObject {
    DECLARE_SERIAL_CLASS(CDelete)
public:
    CDelete() = default;
    CDelete(std::string name, uint32_t reserved, int32_t days, uint32_t options, uint32_t id, bool keepMarked,
            bool keepComments);
    CDelete(const CDelete&) = default;
    void Serialize(CArchive& ar) override;

    // The rule as the rules list shows it, in Shift-JIS.
    std::string GetDescription() const;

    std::string m_strName;
    uint32_t m_nReserved = 0;  // carried unchanged; only the default rules set it
    int32_t m_nDays = 0;
    uint32_t m_dwOptions = 0;
    uint32_t m_nId = 0;
    bool m_bKeepMarked = false;
    bool m_bKeepComments = false;  // with keep marked: spare the marked entries' comment trees
};

class CDeleteArray : public CObject, public CIdArray<CDelete> {
    DECLARE_SERIAL_CLASS(CDeleteArray)
public:
    void Serialize(CArchive& ar) override { SerializeArray(ar); }
    uint32_t AddNew(const std::string& name, uint32_t reserved, int32_t days, uint32_t options, bool keepMarked,
                    bool keepComments);
    // The three rules of a new document (and of a file from before the rules existed).
    void AddDefaultRules();
};

// The name of an auto-delete kind (0 to 22) in Shift-JIS; empty outside the range.
std::string AutoDeleteKindName(int index);
