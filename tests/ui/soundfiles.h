// Sound files for the user-interface tests, made by sox in the test's private
// temporary folder, and a file dialog that answers with a path the test chose.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <QString>
#include <gtest/gtest.h>

#include "base/filename.h"
#include "samples/audiofile.h"
#include "sky/qtext.h"

// A path in the private temporary folder.
inline QString tempPath(const char* name) {
    return QString::fromStdString((std::filesystem::path(std::getenv("TMPDIR")) / name).string());
}

// `seconds` of a sine at `hz`, 16-bit at `rate` Hz, with 1 or 2 channels.
inline QString sineFile(const char* name, int hz, double seconds = 0.5, int channels = 1,
                        int rate = 44100) {
    const QString path = tempPath(name);
    const std::string cmd = "sox -n -r " + std::to_string(rate) + " -b 16 -c " +
                            std::to_string(channels) + " '" + path.toStdString() + "' synth " +
                            std::to_string(seconds) + " sine " + std::to_string(hz) +
                            " 2>/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "sox is needed";
    return path;
}

// A file that only pretends to be a sound by its name.
inline QString textFile(const char* name, const char* text) {
    const QString path = tempPath(name);
    std::FILE* f = std::fopen(path.toUtf8().constData(), "w");
    std::fputs(text, f);
    std::fclose(f);
    return path;
}

// The frames of a sound file (-1 when it cannot be read).
inline int32_t framesOf(const QString& path) {
    try {
        const std::unique_ptr<TAudioFile> f(TAudioFile::openRead(ts(path)));
        return f->frames();
    } catch (const TError&) {
        return -1;
    }
}

// Every file dialog answers with `path` (an empty path: Cancel) while it lives.
class TDialogAnswer {
  public:
    explicit TDialogAnswer(const QString& path) {
        s_path = path;
        setFileDialogHandler([](bool, const TStr&, int, TStr& chosen) {
            chosen = ts(s_path);
            return !s_path.isEmpty();
        });
    }
    ~TDialogAnswer() { setFileDialogHandler(nullptr); }
    TDialogAnswer(const TDialogAnswer&) = delete;
    TDialogAnswer& operator=(const TDialogAnswer&) = delete;

  private:
    static inline QString s_path;
};
