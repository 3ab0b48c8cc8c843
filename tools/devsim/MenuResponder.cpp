#include "tools/devsim/MenuResponder.h"

#include "tools/devsim/FrameReader.h"

namespace devsim {

std::string AnswerMenuCommand(Profile& device, const std::string& text)
{
    std::string body = text;
    char terminator = '.';  // a bare tag is answered as a query ending in "."
    if (!body.empty() && IsMenuTerminator(static_cast<uint8_t>(body.back()))) {
        terminator = body.back();
        body.pop_back();
    }
    std::string out;
    size_t start = 0;
    while (true) {
        size_t semi = body.find(';', start);
        bool last = semi == std::string::npos;
        device.settings.AnswerItem(body.substr(start, last ? std::string::npos : semi - start), last ? terminator : ';',
                                   out);
        if (last) break;
        start = semi + 1;
    }
    return out;
}

}  // namespace devsim
