#include "ui/transfers/ListPaneParts.h"

#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXCanClickText.h"
#include "ui/controls/CLXSelectedButton.h"
#include "ui/controls/DesignFonts.h"

#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>

namespace ListPaneParts {

void configButtons(QObject* target, std::initializer_list<ButtonSpec> buttons)
{
    for (const auto& b : buttons) {
        b.button->setEnterColor(SkinPalette(QStringLiteral("text_click_enterColor")),
                                SkinPalette(QStringLiteral("text_click_downColor")),
                                SkinPalette(QStringLiteral("text_normalColor")),
                                SkinPalette(QStringLiteral("text_click_normalColor")),
                                DesignFonts::font(QStringLiteral("Helvetica Neue"), b.size),
                                LocalizedText(QString::fromLatin1(b.titleKey)));
        b.button->setTag(b.tag);
        b.button->setTarget(target);
        b.button->setAction(b.action);
    }
}

void setLabelColour(QLabel* label, const QString& key)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, SkinPalette(key));
    label->setPalette(palette);
}

void applyNoDataSubText(CLXCanClickText* text)
{
    const QString create = LocalizedText(QStringLiteral("NoData_SyncCreate"));
    QString sub = LocalizedText(QStringLiteral("NoData_SyncTips"));
    sub.replace(QStringLiteral("%@"), create);
    text->setAlignment(Qt::AlignCenter);
    text->setNormalString(sub, create, QString(), QString(), SkinPalette(QStringLiteral("text_explainColor")),
                          SkinPalette(QStringLiteral("text_click_normalColor")),
                          SkinPalette(QStringLiteral("text_click_enterColor")),
                          SkinPalette(QStringLiteral("text_click_downColor")),
                          DesignFonts::font(QStringLiteral("Helvetica Neue"), 12));
}

void slideUnderline(QWidget* owner, QWidget* line, QPoint to)
{
    const int ms = owner->isVisible() ? int(250 * CLXAnimation::durationScale()) : 0;
    if (ms <= 0) {
        line->move(to);
        return;
    }
    auto* slide = new QPropertyAnimation(line, "pos", line);
    slide->setDuration(ms);
    slide->setEndValue(to);
    QPointer<QWidget> kept(line);
    QObject::connect(slide, &QPropertyAnimation::finished, line, [kept, to] {
        if (kept)
            kept->move(to);
    });
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace ListPaneParts
