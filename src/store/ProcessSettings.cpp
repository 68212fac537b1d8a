#include "store/ProcessSettings.h"

#include "res/StringTable.h"

CProcessSettings& GetProcessSettings()
{
    static CProcessSettings settings;
    return settings;
}

void CProcessSettings::ResetWrap()
{
    const CProcessSettings defaults;
    m_nWrapWidth = defaults.m_nWrapWidth;
    m_nQuoteWidth = defaults.m_nQuoteWidth;
    m_nTabWidth = defaults.m_nTabWidth;
    m_bEnglishWrap = defaults.m_bEnglishWrap;
    m_bNoSplitWords = defaults.m_bNoSplitWords;
    m_bKinsoku = defaults.m_bKinsoku;
    m_strQuoteMark = defaults.m_strQuoteMark;
    m_strQuoteMarkUpper = defaults.m_strQuoteMarkUpper;
    m_strKinsokuStart = LoadString(16865);
    m_strKinsokuEnd = LoadString(16866);
    m_listNoSplit.clear();
}
