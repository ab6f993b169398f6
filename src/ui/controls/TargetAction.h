#pragma once
// How a self-drawn control sends its action to its target: by slot name, with the
// control as sender when the target's slot takes one.

#include <QByteArray>

class QObject;

namespace TargetAction {
// Invokes target->action(sender), else target->action(); false when the target has
// neither (or there is no target or no action).
bool send(QObject* target, const QByteArray& action, QObject* sender);
} // namespace TargetAction
