#pragma once
// Colours by key from the colour table of the current skin.

#include <QColor>
#include <QString>

// The colour under key in "{skin}.plist" of the bundle, the skin being the user
// default "customColor" ("whiteSkin" when absent). Read afresh at every call so a
// skin change shows at the next lookup; a missing key gives a transparent colour.
QColor SkinPalette(const QString& key);
// The colour text under key ("r,g,b,a"), empty when the table lacks it.
QString SkinPaletteValue(const QString& key);
