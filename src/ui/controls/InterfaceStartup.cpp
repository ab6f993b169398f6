/*
 * Registers the bundled fonts, sets a 13-point Helvetica Neue application font, then installs the
 * input broadcast.
 */
#include "ui/controls/InterfaceStartup.h"

#include "ui/controls/DesignFonts.h"
#include "ui/controls/InputBroadcast.h"

#include <QApplication>

namespace InterfaceStartup {

void start()
{
    DesignFonts::registerBundledFonts();
    QApplication::setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 13));
    InputBroadcast::install();
}

} // namespace InterfaceStartup
