/*
 * Gives a test a scratch folder that exists only as long as the object does.
 */
#pragma once
// A fresh folder under the test temporary folder, removed with its files.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <stdlib.h>

class TempDir {
public:
    TempDir()
    {
        std::string pattern = ::testing::TempDir() + "orv_framework_XXXXXX";
        // mkdtemp fills in the trailing X's in place, so the path is taken from pattern
        // afterwards.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        m_path = pattern;
    }
    ~TempDir()
    {
        // With an error_code a failed removal does not throw out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    std::string File(const char* name) const { return (m_path / name).string(); }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};
