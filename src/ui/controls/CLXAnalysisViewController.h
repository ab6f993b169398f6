#pragma once
// The small list shown while the items chosen for an upload are examined: one
// row, 100 points high, per item being examined, the newest on top, each showing
// its entry's title and progress line as they change. The list grows to three
// rows (300 points) and scrolls beyond that; it is 0 high when empty.

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class CLXAnalysisEntity;
class CLXScrollView;
class QListView;

using CLXAnalysisEntityPtr = std::shared_ptr<CLXAnalysisEntity>;

// The entries as rows, each following its entry's texts.
class CLXAnalysisListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TitleRole = Qt::UserRole + 1, PromptRole };

    explicit CLXAnalysisListModel(QObject* parent = nullptr);
    ~CLXAnalysisListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<CLXAnalysisEntityPtr>& entries() const { return m_entries; }
    void setEntries(const QList<CLXAnalysisEntityPtr>& entries);
    void insertEntry(int row, const CLXAnalysisEntityPtr& entry);
    void removeEntry(int row);

private:
    void watch(const CLXAnalysisEntityPtr& entry);
    void textChanged(const CLXAnalysisEntity* entry);

    QList<CLXAnalysisEntityPtr> m_entries;
};

class CLXAnalysisViewController : public QWidget {
    Q_OBJECT
public:
    explicit CLXAnalysisViewController(QWidget* parent = nullptr);
    ~CLXAnalysisViewController() override;

    // Puts the entry on top, once, and grows the list up to three rows.
    void loadDataItem(const CLXAnalysisEntityPtr& entry);
    // Takes the entry out if it is there, and fits the height to what is left.
    void removeDataItem(const CLXAnalysisEntityPtr& entry);

    const QList<CLXAnalysisEntityPtr>& dataAry() const;
    void setDataAry(const QList<CLXAnalysisEntityPtr>& entries);

    CLXScrollView* scrollView() const { return m_scrollView; }
    QListView* collectionView() const { return m_collectionView; }
    CLXAnalysisListModel* arrayController() const { return m_arrayController; }

    static constexpr int rowHeight = 100;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyHeight(int height);

    CLXAnalysisListModel* m_arrayController;
    CLXScrollView* m_scrollView;
    QListView* m_collectionView;
};
