#include "store/ProcessSettings.h"

CProcessSettings& GetProcessSettings()
{
    static CProcessSettings settings;
    return settings;
}
