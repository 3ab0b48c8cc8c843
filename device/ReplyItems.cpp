/*
 * Cuts a reply into items from the front: Next takes one item off m_rest per call, and FindValue
 * runs a cursor of its own over the reply until a tag matches.
 */
#include "device/ReplyItems.h"

#include "devcomm/WireConstants.h"

bool CReplyItem::IsAcknowledged() const { return status == static_cast<char>(wire::ACK); }

bool CReplyItems::IsStatusByte(char c)
{
    return c == static_cast<char>(wire::ACK) || c == static_cast<char>(wire::NAK) || c == static_cast<char>(wire::ENQ);
}

CReplyItem CReplyItems::Next()
{
    CReplyItem item;
    const int n = m_rest.GetLength();
    if (n == 0) return item;
    // A status byte anywhere in the rest takes precedence over an earlier ';' or '.': in "X1;Y2",
    // ACK, ";" the item is all 7 characters and its value ends at index 5.
    int status = -1;
    for (int i = 0; i < n && status < 0; ++i)
        if (IsStatusByte(m_rest[i])) status = i;

    int length;  // of the whole item
    int valueEnd;
    if (status >= 0) {
        item.status = m_rest[status];
        item.separator = m_rest[status + 1];  // 0 past the end
        length = status + 2 <= n ? status + 2 : n;
        valueEnd = status;
    } else {
        int separator = -1;
        for (int i = 0; i < n && separator < 0; ++i)
            if (m_rest[i] == ';' || m_rest[i] == '.') separator = i;
        item.separator = separator >= 0 ? m_rest[separator] : 0;
        length = separator >= 0 ? separator + 1 : n;
        valueEnd = separator >= 0 ? separator : n;
    }
    item.text = m_rest.Left(length);
    // A text shorter than the tag yields a shortened tag and an empty value, since Mid then gets a
    // count of 0.
    const int tagLength = valueEnd < kTagLength ? valueEnd : kTagLength;
    item.tag = m_rest.Left(tagLength);
    item.value = m_rest.Mid(tagLength, valueEnd - tagLength);
    m_rest = m_rest.Mid(length);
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
