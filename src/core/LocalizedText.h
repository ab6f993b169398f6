#pragma once
// Visible texts by key from the string table of the current interface language.

#include <QString>

// The text for key in the table of the first "AppleLanguages" entry. Empty when the
// bundle has no table for that language; the key itself when the table lacks it.
QString LocalizedText(const QString& key);
