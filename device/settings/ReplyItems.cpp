/*
 * Cuts a settings reply into items, one per call of Next, which moves m_pos past what it returns.
 * FindValue and ValuesByTag are both walks over Next until AtEnd, so they agree on where items
 * begin and on the first item winning for a repeated tag.
 */
#include "device/settings/ReplyItems.h"

#include "devcomm/WireConstants.h"

bool CReplyItem::IsAcknowledged() const { return status == static_cast<char>(wire::ACK); }

bool CReplyItems::IsStatusByte(char c)
{
    return c == static_cast<char>(wire::ACK) || c == static_cast<char>(wire::NAK) || c == static_cast<char>(wire::ENQ);
}

CReplyItem CReplyItems::Next()
{
    CReplyItem item;
    const int n = m_reply.GetLength() - m_pos;
    if (n <= 0) return item;
    int status = -1;
    for (int i = 0; i < n && status < 0; ++i)
        if (IsStatusByte(At(i))) status = i;

    int length;  // of the whole item
    int valueEnd;
    if (status >= 0) {
        item.status = At(status);
        item.separator = status + 1 < n ? At(status + 1) : 0;
        // A reply cut right after its status byte has no separator, so the length stops at n.
        length = status + 2 <= n ? status + 2 : n;
        valueEnd = status;
    } else {
        int separator = -1;
        for (int i = 0; i < n && separator < 0; ++i)
            if (At(i) == ';' || At(i) == '.') separator = i;
        item.separator = separator >= 0 ? At(separator) : 0;
        length = separator >= 0 ? separator + 1 : n;
        valueEnd = separator >= 0 ? separator : n;
    }
    item.text = m_reply.Mid(m_pos, length);
    // For "232BAD5", ACK, ";" the status is at 7: the tag takes 6, the value 1 and the item 9
    // characters. An item shorter than a tag gives a short tag and an empty value.
    const int tagLength = valueEnd < kTagLength ? valueEnd : kTagLength;
    item.tag = m_reply.Mid(m_pos, tagLength);
    item.value = m_reply.Mid(m_pos + tagLength, valueEnd - tagLength);
    m_pos += length;
    return item;
}

bool CReplyItems::FindValue(const CString& reply, const CString& tag, CString& value)
{
    value.Empty();
    CReplyItems items(reply);
    while (!items.AtEnd()) {
        CReplyItem item = items.Next();
        if (item.tag == tag) {
            value = item.value;
            return true;
        }
    }
    return false;
}

std::unordered_map<std::string, CString> CReplyItems::ValuesByTag(const CString& reply)
{
    std::unordered_map<std::string, CString> values;
    CReplyItems items(reply);
    while (!items.AtEnd()) {
        CReplyItem item = items.Next();
        // try_emplace keeps the value already stored, so later items with the same tag are
        // ignored.
        values.try_emplace(std::string(static_cast<const char*>(item.tag), size_t(item.tag.GetLength())), item.value);
    }
    return values;
}
