// Progress reporting for long file operations (loading and analysing samples).
#pragma once

class TStr;

class IProgress {
  public:
    virtual ~IProgress() = default;
    // pos lies between the bounds given at creation.
    virtual void setPos(int pos) = 0;
    virtual void finish() = 0;
};

// Creates a reporter titled `title` for positions from low to high. The caller owns
// it (hold it in an EPtr<IProgress>). The default reporter shows nothing.
IProgress* createProgress(const TStr& title, int low, int high, bool flag);

// Lets a front end (a terminal tool, the user interface) supply visible reporters.
// Null restores the silent default.
using TProgressFactory = IProgress* (*)(const TStr& title, int low, int high, bool flag);
void setProgressFactory(TProgressFactory factory) noexcept;
