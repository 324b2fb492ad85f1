// TStartDlg: the picture shown while the program starts, without a caption, in the
// middle of the screen; it closes itself a while after the main window is there.
//
// Thread: user-interface thread only.
#pragma once

#include <cstdint>

#include <QWidget>

class TStartDlg : public QWidget {
  public:
    // 272 x 161 dialog units.
    static constexpr int32_t kWidth = 408, kHeight = 242;
    static constexpr int32_t kShownMs = 2000;

    TStartDlg();
    // Closes (and deletes) the dialog `ms` after now.
    void closeAfter(int32_t ms = kShownMs);

  protected:
    void paintEvent(QPaintEvent* event) override;
};
