/*
 * Builds the commands and frames for the device's script engine and checks what comes back. Each
 * window mode has its own command table, made from the matching store. A program list reply is
 * first checked against the command that asked for it and then split into names. Host commands and
 * host data share one frame builder and differ in their lead text, while a compiled script gets a
 * download frame of its own.
 */
#include "workbench/DeviceScripts.h"

#include "devcomm/WireConstants.h"

namespace {

DeviceScriptCommands CommandsOf(const wire::script::STORE_COMMANDS& store)
{
    const auto whole = [](const char* name) { return CString(name) + "."; };
    return {store.Errors, whole(store.Directory), whole(store.LoadList), whole(store.RemoveList),
            store.Delete, whole(store.Stop)};
}

HSTRING NonMenuFrame(const char* lead, const CString& text)
{
    // Besides the text the frame takes SYN, the type byte, the lead and CR: at most 1 + 1 + 15 + 1
    // = 18 bytes, within the 32 added.
    HSTRING frame(static_cast<unsigned>(text.GetLength()) + 32, true);
    frame.AppendChar(wire::SYN);
    frame.AppendChar(wire::frame::NonMenu);
    frame.Append(lead);
    frame.Append(static_cast<const char*>(text), static_cast<unsigned>(text.GetLength()));
    frame.AppendChar(wire::CR);
    return frame;
}

}  // namespace

const wire::script::STORE_COMMANDS& ScriptStoreFor(int mode)
{
    return mode == 1 ? wire::script::MainStore : wire::script::TabrineStore;
}

const DeviceScriptCommands& ScriptCommandsFor(int mode)
{
    // Built once, on the first call, so the returned reference stays valid for the rest of the
    // run.
    static const DeviceScriptCommands main = CommandsOf(wire::script::MainStore);
    static const DeviceScriptCommands tabrine = CommandsOf(wire::script::TabrineStore);
    return mode == 1 ? main : tabrine;
}

bool ReadProgramListReply(const char* command, const HSTRING& reply, CString& list)
{
    const CString sent(command);
    const int n = sent.GetLength();
    const unsigned length = reply.Length;
    // An empty command or a reply under two bytes is refused before either is indexed. For the
    // command "AB." the reply "abX", ACK, "." passes and gives the list "X".
    if (n == 0 || length < 2 || reply.Buffer[length - 1] != static_cast<unsigned char>(sent[n - 1]) ||
        reply.Buffer[length - 2] != wire::ACK)
        return false;
    const CString body(reinterpret_cast<const char*>(reply.Buffer), static_cast<int>(length - 2));
    const CString echo = sent.Left(n - 1);
    if (body.Left(echo.GetLength()).CompareNoCase(echo) != 0) return false;
    list = body.Mid(echo.GetLength());
    return true;
}

std::vector<CString> SplitProgramList(const CString& list)
{
    std::vector<CString> names;
    int start = 0;
    while (start <= list.GetLength()) {
        int end = list.Find(static_cast<char>(wire::RS), start);
        if (end < 0) end = list.GetLength();
        // An RS at either end or two in a row gives an empty piece: "A", RS, RS, "B" yields just A
        // and B.
        if (end > start) names.push_back(list.Mid(start, end - start));
        start = end + 1;
    }
    return names;
}

// Length is unsigned, so testing it first keeps Length - 2 from wrapping round on a short reply.
bool DeleteSucceeded(const HSTRING& reply) { return reply.Length >= 2 && reply.Buffer[reply.Length - 2] == wire::ACK; }

HSTRING HostCommandFrame(const CString& text) { return NonMenuFrame("S0000,SCRIPTCMD", text); }

HSTRING HostDataFrame(const CString& text) { return NonMenuFrame("S0000,HOSTDATA", text); }

bool LoadAndRunFrame(const HSTRING& image, HSTRING& frame)
{
    // Cleared before the size check, so a refused image leaves the caller an empty frame and not
    // an old one.
    frame.Copy("");
    if (image.Length > wire::frame::ScriptDownloadMaximum) return false;
    frame.AppendChar(wire::SYN);
    frame.AppendChar(wire::frame::ScriptDownload);
    frame.AppendChar(wire::CR);
    frame.Append(wire::frame::ScriptDownloadName);
    frame.AppendChar(0, 2);
    // The size check above has to come before this cast, which would otherwise cut a long length
    // to its low 16 bits.
    frame.AppendShort(static_cast<unsigned short>(image.Length), 2);
    frame.Append(image.Buffer, image.Length);
    return true;
}
