#include "ui/controls/TargetAction.h"

#include <QMetaMethod>
#include <QObject>

namespace TargetAction {

bool send(QObject* target, const QByteArray& action, QObject* sender)
{
    if (!target || action.isEmpty())
        return false;
    const QMetaObject* meta = target->metaObject();
    const int withSender = meta->indexOfMethod(QMetaObject::normalizedSignature(action + "(QObject*)"));
    if (withSender >= 0)
        return meta->method(withSender).invoke(target, Qt::DirectConnection, Q_ARG(QObject*, sender));
    const int plain = meta->indexOfMethod(QMetaObject::normalizedSignature(action + "()"));
    return plain >= 0 && meta->method(plain).invoke(target, Qt::DirectConnection);
}

} // namespace TargetAction
