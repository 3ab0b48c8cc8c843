#pragma once
// The identifiers that bind ImgPaneCtrl to the programs that host it: the
// class the host creates and the dispatch identifier of its one method. The
// type library in ImgPaneCtrl.json states the same values.

inline constexpr char kImgPaneLibId[] = "{9351934B-7F8D-11D4-B354-DBCDCF6AE075}";
inline constexpr char kImgPaneLibName[] = "ImgPaneProject";
inline constexpr char kImgPaneLibVersion[] = "3.0";
inline constexpr char kImgPaneClassId[] = "{9351934D-7F8D-11D4-B354-DBCDCF6AE075}";
inline constexpr char kImgPaneProgId[] = "ImgPaneProject.ImgPaneCtrl";
inline constexpr char kImgPaneClassVersion[] = "1.0";
// The dispatch interface _ImgPaneCtrl and the event interface __ImgPaneCtrl (no events).
inline constexpr char kImgPaneDispatchIid[] = "{9CEAC596-9AA5-11D4-B354-0050DA009A95}";
inline constexpr char kImgPaneEventsIid[] = "{9CEAC597-9AA5-11D4-B354-0050DA009A95}";

// DisplayFile([in, out] BSTR* FileName): called as a method with one string by reference.
inline constexpr int kDispIdDisplayFile = 0x60030003;
