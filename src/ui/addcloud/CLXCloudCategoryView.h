#pragma once
// A row of text tabs, one per catalogue category the hub knows, with a short
// underline that slides to the chosen tab; the delegate hears which tab was chosen.
// It lays itself out when made and again after a language change.

#include "platform/NotificationCenter.h"
#include "ui/controls/CLXSelectedButton.h"

#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class CLXWhiteView;

class CLXCloudCategoryDelegate {
public:
    virtual ~CLXCloudCategoryDelegate() = default;
    virtual void cloudCategory(CLXSelectedButton* tab) { Q_UNUSED(tab); }
};

class CLXCloudCategoryView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLineWidth = 62;
    // The category names in their fixed order; tag 101 is the first.
    static const QStringList& knownCategories();

    // categories: the hub's list (CLXCloudManager::categroyAryM), in its order.
    explicit CLXCloudCategoryView(const QStringList& categories, int width, QWidget* parent = nullptr);
    ~CLXCloudCategoryView() override;

    CLXCloudCategoryDelegate* delegate() const { return m_delegate; }
    // Not owned.
    void setDelegate(CLXCloudCategoryDelegate* delegate) { m_delegate = delegate; }
    CLXSelectedButton* tab(const QString& category) const { return m_titleBtnDic.value(category); }
    CLXWhiteView* selectLineView() const { return m_selectLineView; }
    // The underline's x for the tab at a position 0 to 5 (0 when the tab is absent).
    int lineX(int position) const { return m_lineX[position]; }

public slots:
    void buttonMouseDown(QObject* sender);

public:
    void lineAnimationMoveX(int x);
    void doChangeLanguage();

private:
    void awakeFromNib();
    void placeTabs(int margin, const int widths[6]);

    CLXCloudCategoryDelegate* m_delegate = nullptr;
    QStringList m_categories;
    QMap<QString, QPointer<CLXSelectedButton>> m_titleBtnDic;
    CLXWhiteView* m_selectLineView = nullptr;
    int m_lineX[6] = {0, 0, 0, 0, 0, 0};
    int m_widths[6] = {0, 0, 0, 0, 0, 0};
    NotificationObservers m_observers;
};
