// A fresh folder under $TMPDIR (or /tmp) for one test, removed with all it holds.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

class TTempFolder {
  public:
    TTempFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvtest.XXXXXX";
        if (mkdtemp(pattern.data())) m_path = pattern;
        EXPECT_FALSE(m_path.empty()) << "cannot make a temporary folder";
    }
    ~TTempFolder() {
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

    // Writes bytes to a file in the folder; returns its path.
    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream(file(name), std::ios::binary) << bytes;
        return file(name);
    }

    static std::string contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

  private:
    std::string m_path;
};

// A private $TMPDIR for a whole test program, made by one global of this type: the
// program takes its temporary folder once per run, so it must be set before any test.
class TPrivateTmpDir {
  public:
    TPrivateTmpDir() { setenv("TMPDIR", m_folder.path().c_str(), 1); }
    const std::string& path() const { return m_folder.path(); }

  private:
    TTempFolder m_folder;
};
