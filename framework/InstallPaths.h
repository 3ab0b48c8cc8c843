#pragma once
// Where the running program finds its installed files. An install puts the
// programs in <prefix>/lib/orvane, their architecture-independent data in
// <prefix>/share/orvane and the vendor settings file, which a reseller edits,
// in <prefix>/etc/orvane (/etc/orvane for the prefix /usr). Each is found
// relative to the program itself, so an install works in any prefix. In the
// build tree the data sits beside the program.
#include <string>

namespace orv::install {

// The running program's folder, without a trailing '/'; "." when unknown.
std::string ProgramFolder();
// The data folder of a program in programFolder: the install's share/orvane
// when that folder exists, else the program's own folder.
std::string DataFolder(const std::string& programFolder = ProgramFolder());
// The configuration folder of that install; it may not exist.
std::string ConfigFolder(const std::string& programFolder = ProgramFolder());

}  // namespace orv::install
