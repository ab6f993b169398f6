#pragma once
// Broadcasts of the history and favourites clients: one per finished add or removal,
// on the main thread. The hub's content lists and the file screens keep their rows
// and star marks up to date from them.

#include <QString>

namespace ContentNotification {
// History: user info is the removal reply (its "id" names the removed entry).
inline const QString DeleteHistorySuccessed = QStringLiteral("Delete_History_Successed");
// History: the object is a one-element list holding the item's id or path.
inline const QString DeleteHistoryErrored = QStringLiteral("Delete_History_Errored");
// Favourites: user info is the new favourite's record.
inline const QString AddStarSuccessed = QStringLiteral("Add_Star_Successed");
// Favourites: user info {"itemIDOrPath": the item's id or path}.
inline const QString AddStarErrored = QStringLiteral("Add_Star_Errored");
inline const QString DeleteStarSuccessed = QStringLiteral("Delete_Star_Successed");
inline const QString DeleteStarErrored = QStringLiteral("Delete_Star_Errored");

inline const QString ItemIDOrPathKey = QStringLiteral("itemIDOrPath");
} // namespace ContentNotification
