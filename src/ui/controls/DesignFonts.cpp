/*
 * Provides fonts that match the design. The first font() call registers the bundled faces, once.
 * Each font lists the bundled family first and the fallbacks after it, so characters missing from
 * it come from the Noto or DejaVu faces.
 */
#include "ui/controls/DesignFonts.h"

#include "core/StringHelper.h"

#include <QFontDatabase>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace DesignFonts {

namespace {

const QStringList& fallbackFamilies()
{
    static const QStringList families = {QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans Arabic"),
                                         QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")};
    return families;
}

bool isBoldName(const QString& designName)
{
    return designName == QLatin1String("Helvetica Neue Medium") || designName == QLatin1String("Helvetica Neue Bold");
}

} // namespace

bool registerBundledFonts()
{
    static std::once_flag once;
    static bool ok = false;
    // std::call_once also makes concurrent first calls wait until both faces have been tried.
    std::call_once(once, [] {
        ok = true;
        // addApplicationFont runs before && ok, so the second face is still tried when the first
        // fails; ok then stays false.
        for (const char* face : {":/fonts/texgyreheros-regular.otf", ":/fonts/texgyreheros-bold.otf"})
            ok = QFontDatabase::addApplicationFont(QString::fromLatin1(face)) >= 0 && ok;
    });
    return ok;
}

QString bundledFamily()
{
    return QStringLiteral("TeX Gyre Heros");
}

QFont font(const QString& designName, qreal size)
{
    registerBundledFonts();
    QFont f;
    f.setFamilies(QStringList{bundledFamily()} + fallbackFamilies());
    f.setStyleHint(QFont::SansSerif);
    f.setWeight(isBoldName(designName) ? QFont::Bold : QFont::Normal);
    // The size is rounded to whole pixels, at least 1: 12.5 gives 13 and 0.3 gives 1.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    f.setKerning(true);
    return f;
}

QSizeF textSize(const QString& text, const QFont& font)
{
    return StringHelper::calcuTextBounds(text, font).size();
}

} // namespace DesignFonts
