/*
 * Keeps the one settings object of the process, built on the first call of its getter, and puts
 * groups of its values back to their defaults. Each reset copies from a freshly built object, so
 * the defaults are written only in the header's initialisers.
 */
#include "store/ProcessSettings.h"

#include "res/StringTable.h"

CProcessSettings& GetProcessSettings()
{
    static CProcessSettings settings;
    return settings;
}

std::string DefaultKinsokuStart()
{
    return LoadString(16865);
}

std::string DefaultKinsokuEnd()
{
    return LoadString(16866);
}

std::string DefaultPrintHeader()
{
    return LoadString(16884);
}

std::string DefaultPrintFooter()
{
    return LoadString(16885);
}

void CProcessSettings::ResetPrint()
{
    const CProcessSettings defaults;
    m_nPrint = defaults.m_nPrint;
    m_strPrintHeader = defaults.m_strPrintHeader;
    m_strPrintFooter = defaults.m_strPrintFooter;
}

void CProcessSettings::ResetWrap()
{
    // Fields are copied one by one: a wrap value added to the struct needs its line here, or the
    // reset leaves it as it was.
    const CProcessSettings defaults;
    m_nWrapWidth = defaults.m_nWrapWidth;
    m_nQuoteWidth = defaults.m_nQuoteWidth;
    m_nTabWidth = defaults.m_nTabWidth;
    m_bEnglishWrap = defaults.m_bEnglishWrap;
    m_bNoSplitWords = defaults.m_bNoSplitWords;
    m_bKinsoku = defaults.m_bKinsoku;
    m_strQuoteMark = defaults.m_strQuoteMark;
    m_strQuoteMarkUpper = defaults.m_strQuoteMarkUpper;
    m_strKinsokuStart = defaults.m_strKinsokuStart;
    m_strKinsokuEnd = defaults.m_strKinsokuEnd;
    m_listNoSplit.clear();
}
