// The splash window: the program's picture with its version, shown while the main frame is being
// made, centred on the screen, for two seconds whatever happens meanwhile; clicks and keys do not
// close it. One at a time; none when the bus started the program.
#pragma once

#include <QFont>
#include <QPixmap>
#include <QWidget>

class CSplashWnd : public QWidget {
  Q_OBJECT

public:
  // How long the window stays, milliseconds.
  static constexpr int kLifetimeMs = 2000;

  explicit CSplashWnd(QWidget* owner);
  ~CSplashWnd() override;

  const QPixmap& Picture() const { return picture_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  // The timer's end: the window goes and the frame is repainted at once.
  void OnTimer();
  void CentreOverOwner();

  QPixmap picture_;
  QFont font_;
  QWidget* owner_;
};

// The splash window while it exists, else null.
extern CSplashWnd* g_splashWnd;

// Shows the splash window over parent unless g_showSplash is 0 or one is shown already.
void ShowSplash(QWidget* parent);
