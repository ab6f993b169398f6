#pragma once
// The screen that runs a search. Every operation is optional; calls arrive on the
// main thread.

#include "hub/CLXDriveDelegate.h"

class CLXSearchDelegate {
public:
    virtual ~CLXSearchDelegate() = default;

    // The filtered hits of one page; isComplete: the whole search has finished.
    virtual void searchDataComplete(const CLXDriveModelList& hits, bool isComplete) {}
    // The search ended with a failure.
    virtual void searchDataFail() {}
    // The path of a chosen hit: the hit first, up to the topmost folder below the root.
    virtual void searchChooseResultsComplete(const CLXDriveModelList& path) {}
};
