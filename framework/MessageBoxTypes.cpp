#include "framework/MessageBoxTypes.h"

#include <cstddef>

std::vector<int> MessageBoxButtons(UINT type)
{
    switch (type & 0xF) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

int MessageBoxDefaultAnswer(UINT type)
{
    std::vector<int> ids = MessageBoxButtons(type);
    std::size_t index = (type & 0xF00) >> 8;
    return ids[index < ids.size() ? index : 0];
}
