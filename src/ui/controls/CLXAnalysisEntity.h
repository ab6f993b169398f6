#pragma once
// One row of the upload-analysis list: what is being examined (title), how far it
// has got (prompt), and the bytes and files counted so far. Changes of the two
// texts are announced, so the row showing the entry follows them at once.

#include <QObject>
#include <QString>

class CLXAnalysisEntity : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString titleName READ titleName WRITE setTitleName NOTIFY titleNameChanged)
    Q_PROPERTY(QString promptName READ promptName WRITE setPromptName NOTIFY promptNameChanged)
public:
    explicit CLXAnalysisEntity(QObject* parent = nullptr);
    ~CLXAnalysisEntity() override;

    QString titleName() const { return m_titleName; }
    void setTitleName(const QString& titleName);
    QString promptName() const { return m_promptName; }
    void setPromptName(const QString& promptName);
    qint64 totalSize() const { return m_totalSize; }
    void setTotalSize(qint64 totalSize) { m_totalSize = totalSize; }
    qint32 itemCount() const { return m_itemCount; }
    void setItemCount(qint32 itemCount) { m_itemCount = itemCount; }

signals:
    void titleNameChanged(const QString& titleName);
    void promptNameChanged(const QString& promptName);

private:
    QString m_titleName;
    QString m_promptName;
    qint64 m_totalSize = 0;
    qint32 m_itemCount = 0;
};
