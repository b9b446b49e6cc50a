#pragma once

#include <QtGlobal>

// What ends the children's process groups when this process ends without a chance to do it
// itself (SIGKILL, a crash): a small process of its own, forked at the first group, holds the
// one end of a socket this process alone holds the other end of. When that closes, however
// this process ended, it kills every group still registered and exits. The group leader's
// parent-death signal ends the leader alone; its own children (the app of a run, a build's
// workers) would live on under init without this. POSIX only; Windows' job objects kill on
// close.
namespace GroupWatchdog {

// A group this process started: killed with SIGKILL should this process end first.
void watch(qint64 groupId);
// A group that ended, or whose remaining members (a build daemon) may live on.
void forget(qint64 groupId);

} // namespace GroupWatchdog
