#pragma once
// A test double of the transfer list: it keeps every hand-off in arrival order, so
// that what was queued, and when, can be looked at. A test makes it the hub's
// transfer list (CLXCloudManager::setTransferViewController).

#include "ui/pages/CLXPageTypes.h"

#include <QObject>

#include <functional>

class CLXTransferStandIn : public QObject, public CLXTransferReceiver {
    Q_OBJECT
public:
    struct HandOff {
        bool isUpload = false;
        DriveItemList items;
    };

    explicit CLXTransferStandIn(QObject* parent = nullptr) : QObject(parent) { }

    // One for the tests that share it.
    static CLXTransferStandIn& shared();

    void addNewUploadAry(const DriveItemList& items) override { record(true, items); }
    void addNewDownloadAry(const DriveItemList& items) override { record(false, items); }

    const QList<HandOff>& handOffs() const { return m_handOffs; }
    void clear() { m_handOffs.clear(); }
    // Called with each hand-off as it arrives.
    void setOnHandOff(std::function<void(const HandOff&)> onHandOff) { m_onHandOff = std::move(onHandOff); }

private:
    void record(bool isUpload, const DriveItemList& items)
    {
        m_handOffs.append({isUpload, items});
        if (m_onHandOff)
            m_onHandOff(m_handOffs.last());
    }

    QList<HandOff> m_handOffs;
    std::function<void(const HandOff&)> m_onHandOff;
};
