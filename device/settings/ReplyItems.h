#pragma once
// The items of a settings reply. A device answers a settings query or a run of
// settings with one item per setting:
//
//   tag (six characters)  value text  status byte  separator
//   "232BAD"              "5"         ACK          ";"   (or the terminator for the last)
//
// The status byte is ACK (accepted, or the value asked for), ENQ (a value out of
// range) or NAK (an unknown tag). An item ends at the character after its first
// status byte. A rest that holds no status byte is one item that runs to its
// next ";" or "." (or to the end), with status 0: what a device sends that is
// not an answer (a command text echoed back, a cut reply).
//
// Every reader of settings replies takes its items through this walker, so the
// item arithmetic lives in one place.
#include <string>
#include <unordered_map>

#include "framework/CString.h"

struct CReplyItem {
    CString text;        // the whole item, status byte and separator included
    CString tag;         // its first six characters, fewer when the status byte comes sooner
    CString value;       // between the tag and the status byte (or the separator when there is none)
    char status = 0;     // ACK, NAK, ENQ, or 0 when the item has none
    char separator = 0;  // the character after the status byte; 0 at the end of the reply

    bool IsAcknowledged() const;
};

class CReplyItems {
public:
    static constexpr int kTagLength = 6;

    explicit CReplyItems(const CString& reply) : m_reply(reply) {}

    bool AtEnd() const { return m_pos >= m_reply.GetLength(); }
    // What has not been taken yet.
    CString Rest() const { return m_reply.Mid(m_pos); }
    // Takes the next item off the front; an empty item at the end.
    CReplyItem Next();

    // The value of the first item of reply whose tag is tag (exact comparison,
    // matched at item starts only, so a tag inside another item's value is no
    // match). False, with value empty, when there is none.
    static bool FindValue(const CString& reply, const CString& tag, CString& value);
    // Every tag of reply with the value of its first item, for looking up many
    // tags in one long reply.
    static std::unordered_map<std::string, CString> ValuesByTag(const CString& reply);

    static bool IsStatusByte(char c);

private:
    char At(int i) const { return m_reply[m_pos + i]; }

    // The reply and how far it has been taken: a walk copies each item once.
    CString m_reply;
    int m_pos = 0;
};
