// The message box a viewer shows when it cannot start: modal, returns when
// the user closed it. Without a QApplication (no windows) nothing is shown.
#pragma once

#include <QString>

void ShowStartupMessage(const QString& text);
