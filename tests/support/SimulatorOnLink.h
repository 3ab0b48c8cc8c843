#pragma once
// The device simulator on a pseudo-terminal that the host opens by a fixed
// path: a link in the temporary folder named for the test program, so test
// programs running side by side never share one.
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "tools/devsim/DeviceSimulator.h"

namespace test_support {

// "<temporary folder>/orv-<tag>-<process id>".
inline std::string SimulatorLinkPath(const std::string& tag)
{
    return (std::filesystem::temp_directory_path() / ("orv-" + tag + "-" + std::to_string(getpid()))).string();
}

// A simulator of the profile on that link, not yet started, so handlers can be
// added before it answers.
inline std::unique_ptr<devsim::DeviceSimulator> SimulatorOnLink(devsim::Profile profile, const std::string& tag)
{
    devsim::SimulatorOptions options;
    options.linkPath = SimulatorLinkPath(tag);
    return std::make_unique<devsim::DeviceSimulator>(std::move(profile), options);
}

}  // namespace test_support
