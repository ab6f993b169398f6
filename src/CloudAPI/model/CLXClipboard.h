#pragma once
// Copy and paste of cloud items inside the application: the copied rows and the
// per-cloud manager they came from, until the next copy. The file pages decide what
// to copy and whether a paste is allowed. Main thread only.

#include "CloudAPI/model/CLXDriveModel.h"

#include <QList>

#include <memory>

class CLXBaseManager;

class CLXClipboard {
public:
    static CLXClipboard& singleton();

    // Held strongly while the items are on the clipboard.
    std::shared_ptr<CLXBaseManager> oriBaseManager() const { return m_oriBaseManager; }
    void setOriBaseManager(const std::shared_ptr<CLXBaseManager>& manager) { m_oriBaseManager = manager; }

    // The copied rows, normally changed in place.
    QList<std::shared_ptr<CLXDriveModel>>& oriAryM() { return m_oriAryM; }
    void setOriAryM(const QList<std::shared_ptr<CLXDriveModel>>& items) { m_oriAryM = items; }

private:
    CLXClipboard() = default;
    CLXClipboard(const CLXClipboard&) = delete;
    CLXClipboard& operator=(const CLXClipboard&) = delete;

    std::shared_ptr<CLXBaseManager> m_oriBaseManager;
    QList<std::shared_ptr<CLXDriveModel>> m_oriAryM;
};
