#pragma once
// The program's look: the skin's style sheet, or the plain look of the platform's style where
// there is no skin.

class QApplication;
class QString;

// Gives the application the skin's style sheet. An empty sheet (no skin, or one that cannot be
// read) leaves the platform's style in the plain look, in which the border of an enabled check
// box (a form's, a list's or a tree's) is drawn dark enough to stand at least 3:1 from its
// fill; the platform's own border is too faint for that. Once, on the GUI thread, before the
// first window shows.
void applyProgramLook(QApplication* app, const QString& styleSheet);
