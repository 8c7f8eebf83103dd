#pragma once

#include <string>

#include "frame/ZVExport.h"

// Owner window of a message box; the host's windowing platform decides what
// it is. The library passes it on to the installed message-box handler.
typedef void* HWND;

// Abstract base of every exception the library throws.
class ZV_EXPORT CZVException {
public:
    virtual ~CZVException();
    virtual void DoMessageBox(HWND owner) = 0;
    virtual int GetErrNumber() = 0;
    virtual int GetErrCode() = 0;
    virtual std::u16string GetErrString() = 0;
    virtual std::u16string GetErrMessage() = 0;
};
