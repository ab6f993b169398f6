#pragma once
// The demonstration's sync tasks: two schedules from the demo Dropbox to the demo
// Google Drive (a weekly "fast" one and a daily "default" one), a run the task
// server moves forward by itself once a client follows it, and three finished runs
// (done, partly failed with the files that failed, failed). A schedule the user
// makes to run now starts such a self-moving run.

namespace fakecloud {

class Emulator;

void seedDemoTasks(Emulator& emulator);

} // namespace fakecloud
