/*
 * Shows one splash window for a fixed time and tracks it through the global pointer. ShowSplash
 * creates and paints it; a timer started in the constructor closes it, closing deletes it, and the
 * destructor clears the pointer so that another can be shown. The timer fires only while an event
 * loop runs.
 */
#include "app/dialogs/splash_wnd.h"

#include <QGuiApplication>
#include <algorithm>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "app/dialogs/splash_picture.h"
#include "app/main_frame/main_frame.h"

CSplashWnd* g_splashWnd = nullptr;

CSplashWnd::CSplashWnd(QWidget* owner)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint), picture_(SplashPicture()), owner_(owner) {
  setWindowTitle(QStringLiteral("Orrikan splash"));
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(picture_.size());
  font_ = QFont(QStringLiteral("Arial"));
  font_.setPointSize(12);
  // While the frame is being made it is not shown yet: the screen is the reference then.
  CentreOverOwner();
  QTimer::singleShot(kLifetimeMs, this, &CSplashWnd::OnTimer);
}

CSplashWnd::~CSplashWnd() {
  if (g_splashWnd == this) g_splashWnd = nullptr;
}

void CSplashWnd::CentreOverOwner() {
  const bool overOwner = owner_ != nullptr && owner_->isVisible() && !owner_->isMinimized();
  const QScreen* screen = overOwner ? owner_->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = overOwner ? owner_->frameGeometry() : screen->availableGeometry();
  QRect placed(QPoint(), size());
  placed.moveCenter(area.center());
  // Kept inside the work area.
  const QRect work = screen->availableGeometry();
  // QRect's right is the last pixel inside, hence the + 1: a work area of 1920 pixels from 0 lets
  // a 420 wide window start at 1500 at most. The inner max keeps clamp's bounds in order when the
  // window is wider than the area.
  placed.moveLeft(std::clamp(placed.left(), work.left(), std::max(work.left(), work.right() - placed.width() + 1)));
  placed.moveTop(std::clamp(placed.top(), work.top(), std::max(work.top(), work.bottom() - placed.height() + 1)));
  move(placed.topLeft());
}

void CSplashWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, picture_);
  painter.setFont(font_);
  painter.setPen(QColor(230, 230, 240));
  painter.drawText(QPointF(130, 290), QStringLiteral("Version 1,5,0,3"));
}

void CSplashWnd::OnTimer() {
  // The deletion on close is deferred to the event loop, so owner_ can still be read afterwards.
  close();
  if (owner_ != nullptr) owner_->repaint();
}

void ShowSplash(QWidget* parent) {
  if (g_showSplash == 0 || g_splashWnd != nullptr) return;
  g_splashWnd = new CSplashWnd(parent);
  g_splashWnd->show();
  // Paints at once instead of waiting for the event loop.
  g_splashWnd->repaint();
}
