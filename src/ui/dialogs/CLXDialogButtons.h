#pragma once
// The OK and Cancel buttons of the in-window dialogs: their gradients, borders and
// title colours from the skin, and their places at the panel's lower right.

class CLXGradientLook;
class QObject;
class QString;
class QWidget;

namespace CLXDialogButtons {

// The blue button: a left-to-right gradient per state, a light title in all four.
void styleOk(CLXGradientLook* button, const QString& title, QObject* target, float size = 12);
// The plain button: a bordered fill, its title lighting up on hover and press.
void styleCancel(CLXGradientLook* button, const QString& title, QObject* target);
// Both as wide as the wider title + 40 (at least 80) and 22 high, OK 20 points from
// the panel's right edge and Cancel 15 points left of it, at OK's height.
void place(QWidget* panel, CLXGradientLook* ok, CLXGradientLook* cancel);

} // namespace CLXDialogButtons
