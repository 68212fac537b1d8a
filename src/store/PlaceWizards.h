#pragma once
// The insert-place wizards as the store sees them: the document asks the shell
// to run a wizard on a plain record and inserts the place when the member
// ended it with Finish. A document without a shell (tests, start-up) gets
// Cancel, so nothing is inserted.

#include <cstdint>
#include <string>

// The wizard's result when the member pressed Finish.
inline constexpr int WIZARD_FINISHED = 12325;

struct ForumWizardData {
    std::string m_strCode;  // the forum's short name (its GO word), at most 8 bytes
    std::string m_strName;
};

struct PatioWizardData {
    bool m_bHomeParty = false;
    std::string m_strName;
    std::string m_strID;        // the patio's ID, upper case, at most 8 bytes
    std::string m_strPassword;  // at most 8 bytes
    std::string m_strHandle;    // empty: the member's usual handle
    uint32_t m_nReserveId = 0;  // 0 none
};

struct UnknownPlaceWizardData {
    std::string m_strName;
    std::string m_strGo;  // the GO command, upper case
    uint32_t m_nReserveId = 0;
};

class IPlaceWizards {
public:
    virtual ~IPlaceWizards() = default;
    // Each runs its wizard modally on the record and returns WIZARD_FINISHED
    // when the member finished it.
    virtual int RunForumWizard(ForumWizardData& data) = 0;
    virtual int RunPatioWizard(PatioWizardData& data) = 0;
    virtual int RunUnknownPlaceWizard(UnknownPlaceWizardData& data) = 0;
};

// The shell's wizards, or none. Not owned.
void SetPlaceWizards(IPlaceWizards* wizards);
IPlaceWizards* GetPlaceWizards();
