// Running a modal dialog so that nothing of it outlives it. A file dialog's
// name field completes what is typed in a popup list; Enter accepts the
// dialog while that list is still up, and the list, a window of its own,
// then stays over the main window and takes its next click.
#pragma once

class QDialog;

// Runs `dialog` modally and gives its result; every popup still open when
// it returns is asked once to close.
int ExecModal(QDialog& dialog);
