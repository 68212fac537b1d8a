#pragma once
// One member identity: the sender of a message as the address book takes it.

#include "framework/Archive.h"

#include <string>

class CIDInfo : public CObject {
public:
    static const CRuntimeClass classCIDInfo;
    static CObject* CreateObject();

    CIDInfo() = default;
    CIDInfo(const char* id, const char* name, const std::string& note);

    const CRuntimeClass* GetRuntimeClass() const override { return &classCIDInfo; }
    void Serialize(CArchive& ar) override;

    char m_szID[17] = {};
    char m_szName[76] = {};
    std::string m_strNote;
};
