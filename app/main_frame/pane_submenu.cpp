/*
 * Builds the submenu anew on each call, so every item starts without a tick and the caller has to
 * set the ticks again afterwards.
 */
#include "app/main_frame/pane_submenu.h"

#include <QAction>
#include <QMenu>

void FillPaneSubmenu(QMenu& menu, const std::vector<PaneMenuEntry>& entries, const std::function<void(int command)>& onTrigger) {
  menu.clear();
  if (entries.empty()) {
    QAction* empty = menu.addAction(QStringLiteral("(empty)"));
    empty->setData(kPaneSubmenuEmpty);
    return;
  }
  for (const PaneMenuEntry& entry : entries) {
    // A title's own '&' is shown, not taken as a key.
    QString text = entry.title;
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction* action = menu.addAction(text);
    action->setData(entry.command);
    action->setCheckable(true);
    // The lambda outlives this call, so it keeps its own copies of the number and the callback.
    const int command = entry.command;
    QObject::connect(action, &QAction::triggered, &menu, [onTrigger, command] { onTrigger(command); });
  }
}
