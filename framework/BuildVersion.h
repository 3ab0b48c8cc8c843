#pragma once
// The version of this build, the one the package carries (the project's version
// in the top CMakeLists.txt): the programs show no other.
const char* BuildVersion();
