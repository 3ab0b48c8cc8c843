#include "workbench/CommandSymbols.h"

#include "devcomm/TagCommands.h"
#include "workbench/DeviceScripts.h"

namespace {
// The store command's payload goes plain: the symbol carries it whole, no block transfer.
constexpr int kSymbolProtocol = 2;
}  // namespace

CString ProgramActiveCommand(int mode, const CString& name)
{
    return CString(ScriptStoreFor(mode).Activate) + name + ".";
}

bool ScriptStoreSymbolContents(int mode, const CString& name, int workgroup, bool active, const HSTRING& image,
                               HSTRING& contents)
{
    HTAG_SCRIPT command(ScriptStoreFor(mode).Store, nullptr, nullptr, nullptr);
    if (!command.FILE.Copy(static_cast<const char*>(name))) return false;
    command.WG = workgroup;
    command.DEF = active ? 1 : 0;
    command.P = kSymbolProtocol;
    command.Data.Copy(&image);
    HSTRING header(64, true), body(image.Length + 64, true);
    if (!command.FormatWithPayload(&header, &body, true)) return false;
    return contents.Copy(&header) && contents.Append(&body);
}
