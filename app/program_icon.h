// The program's own icon, drawn at every size: a ball hanging from a spring on a blue tile, a
// body and an element as the program simulates them. The main frame gives it to the
// application, so every window of the program shows it.
#pragma once

#include <QIcon>

QIcon ProgramIcon();
