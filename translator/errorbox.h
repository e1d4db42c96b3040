// What a window command does with an exception that escapes it: the message
// goes to a message box and the window stays open. Tests replace the box.
#pragma once

#include <QString>

#include <functional>

class QWidget;

// Shows `message` to the user; by default in a critical message box.
extern std::function<void(QWidget* parent, const QString& message)> ShowErrorMessage;

// Runs `command`; an exception that leaves it is shown by ShowErrorMessage.
void RunCommand(QWidget* parent, const std::function<void()>& command);
