#pragma once

#include <string>

#include "frame/ZVExport.h"

// A log sink a host may attach its own logging to. The library keeps two of
// them (the connection's and the query cursor's) and never writes to them:
// there is no log output.
class ZV_EXPORT CLogTrace {
public:
    std::u16string m_strName;
    int m_nLevel = 0;
    std::u16string m_strFile;
    int m_nEnabled = 1;
};
