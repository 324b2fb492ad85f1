// A private, empty settings folder for a benchmark program: the offline port reads
// the user's stored settings ("MaxUsage" among them, which can stop the engine after
// 100000 samples), and a measurement must not depend on them. One global object per
// program sets $QUARVEL_CONFIG_DIR before main and removes the folder at exit. The
// temporary files a benchmark makes (undo snapshots, sample files) go to a folder
// inside it ($TMPDIR), never to the user's.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

class TPrivateSettings {
  public:
    TPrivateSettings() {
        std::string pattern = "/tmp/qvbench.XXXXXX";
        if (mkdtemp(pattern.data())) {
            m_path = pattern;
            setenv("QUARVEL_CONFIG_DIR", m_path.c_str(), 1);
            const std::string temporary = m_path + "/tmp";
            std::error_code ec;
            if (std::filesystem::create_directory(temporary, ec))
                setenv("TMPDIR", temporary.c_str(), 1);
        }
    }
    ~TPrivateSettings() {
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    TPrivateSettings(const TPrivateSettings&) = delete;
    TPrivateSettings& operator=(const TPrivateSettings&) = delete;

  private:
    std::string m_path;
};
