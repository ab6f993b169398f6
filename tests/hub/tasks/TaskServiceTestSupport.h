/*
 * Test doubles that record every callback the task manager makes, in arrival order. TestHub gives
 * the manager its signed-in client and its bound drives. TaskList collects list, change, progress
 * and local-file reports, and Editor collects delivery results. ServiceFixture starts the fake
 * cloud and points the endpoint base at it. It also registers the token with the emulated task
 * service and wires the hub and both delegates into the manager, so a test only calls manager
 * methods and then reads the recorded vectors.
 */
#pragma once
// A stand-in hub, task list and sync editor for the task service tests.

#include "CloudAPI/account/OfflineTask.h"
#include "CloudAPI/model/DownLoadAndUploadItem.h"
#include "core/Endpoints.h"
#include "emulator/FakeCloud.h"
#include "hub/CLXOfflineTaskManager.h"
#include "emulator/TaskService.h"

#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace tasktest {

class TestHub : public OfflineTaskHub {
public:
    std::shared_ptr<BaseDrive> offlineTask() override { return client; }
    // Returns null for a drive id that hasn't been placed in drives.
    std::shared_ptr<BaseDrive> getBindDrive(const QString& driveID) override
    {
        auto it = drives.find(driveID);
        return it == drives.end() ? nullptr : it->second;
    }
    // Records each local task the manager adds, then calls onAdded if a test has set it.
    void addNewLocalSyncTask(const std::shared_ptr<CLXOfflineTaskEntity>& task) override
    {
        added.push_back(task);
        if (onAdded)
            onAdded(task);
    }

    std::shared_ptr<BaseDrive> client;
    std::map<QString, std::shared_ptr<BaseDrive>> drives;
    OfflineTaskEntityList added;
    std::function<void(const std::shared_ptr<CLXOfflineTaskEntity>&)> onAdded;
};

// One local-file progress report, holding the arguments that localTaskProgressSuccess received.
struct FileReport {
    std::shared_ptr<DownLoadAndUploadItem> item;
    qint32 singleComplete;
    bool isDownload;
};

class TaskList : public OfflineTaskDelegate {
public:
    void offlineTaskStatusListDataComplete(const OfflineTaskEntityList& list, OfflineTaskListKind kind) override
    {
        lists.push_back({kind, list});
    }
    void offlineTaskStatusListDataFailOfflineStatus(OfflineTaskListKind kind) override { listFailures.push_back(kind); }
    void modifyOfflineTaskSuccess(OfflineTaskChangeKind kind, const QString& taskID) override
    {
        changes.push_back({kind, taskID, true});
    }
    void modifyOfflineTaskError(OfflineTaskChangeKind kind, const QString& taskID) override
    {
        changes.push_back({kind, taskID, false});
    }
    void openServiceSuccess() override { ++opened; }
    void offLineTaskProgressSuccess(const QVariantMap& message) override { progress.push_back(message); }
    void offLineTaskModifyAndProgressError(OfflineTaskErrorCode code, const QVariantMap& message) override
    {
        progressErrors.push_back({code, message});
    }
    void localTaskProgressSuccess(const std::shared_ptr<DownLoadAndUploadItem>& item, qint32 singleComplete,
                                  bool isDownload) override
    {
        files.push_back({item, singleComplete, isDownload});
        if (onFile)
            onFile(files.back());
    }
    void localTaskError(const std::shared_ptr<CLXOfflineTaskEntity>& task) override { errors.push_back(task); }
    // Hands back whatever a test put in completed, which stays empty unless set.
    OfflineTaskEntityList syncCompleteAryM() const override { return completed; }

    struct List {
        OfflineTaskListKind kind;
        OfflineTaskEntityList entities;
    };
    struct Change {
        OfflineTaskChangeKind kind;
        QString taskID;
        bool succeeded;
    };
    struct ProgressError {
        OfflineTaskErrorCode code;
        QVariantMap message;
    };
    std::vector<List> lists;
    std::vector<OfflineTaskListKind> listFailures;
    std::vector<Change> changes;
    int opened = 0;
    std::vector<QVariantMap> progress;
    std::vector<ProgressError> progressErrors;
    std::vector<FileReport> files;
    std::function<void(const FileReport&)> onFile;
    OfflineTaskEntityList errors;
    OfflineTaskEntityList completed;

    // Counts the recorded file reports that match both the given singleComplete value and the
    // given direction.
    int count(qint32 singleComplete, bool isDownload) const
    {
        int n = 0;
        for (const auto& report : files)
            n += report.singleComplete == singleComplete && report.isDownload == isDownload ? 1 : 0;
        return n;
    }
};

class Editor : public TaskDeliveryDelegate {
public:
    void taskDeliverySuccess(const QString& channel) override { delivered.push_back(channel); }
    void taskDeliveryFailed(const QString& message) override { failed.push_back(message); }
    QStringList delivered;
    QStringList failed;
};

// The emulated task endpoints, a task client signed in to them, and the service.
struct ServiceFixture {
    static constexpr const char* kToken = "account-token";

    // The override base is set before the manager can send anything. The emulator accepts kToken,
    // and the client signs in with that same token, so requests pass its check.
    ServiceFixture()
    {
        EXPECT_TRUE(cloud.start());
        Endpoints::setOverrideBase(QString::fromStdString(cloud.baseUrl()));
        tasks.acceptToken(kToken);
        auto offlineTask = std::make_shared<OfflineTask>();
        offlineTask->setUserLoginToken(kToken);
        hub->client = offlineTask;
        manager.setHub(hub);
        manager.setDelegate(list);
        manager.setMainPageDelegate(editor);
    }
    // Clears the override base so that later tests don't send requests to this fixture's emulator.
    ~ServiceFixture() { Endpoints::setOverrideBase({}); }

    fakecloud::FakeCloud cloud;
    // Built from cloud, which is declared above it and so is constructed first.
    fakecloud::TaskService tasks{cloud};
    std::shared_ptr<TestHub> hub = std::make_shared<TestHub>();
    std::shared_ptr<TaskList> list = std::make_shared<TaskList>();
    std::shared_ptr<Editor> editor = std::make_shared<Editor>();
    CLXOfflineTaskManager manager;
};

} // namespace tasktest
